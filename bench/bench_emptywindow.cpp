// The start-up of an empty Qt Quick window, the reference for the app's own start: quits
// at the first drawn frame.

#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdio>

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    QQuickWindow window;
    window.resize(400, 860);
    QObject::connect(&window, &QQuickWindow::frameSwapped, &app, [] {
        std::printf("first frame\n");
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    window.show();
    return app.exec();
}
