// Speed of the recipe list with the largest data set (1000 recipes): one keystroke in the
// search (filter and model update), the same drawn by a list view in a window, and the
// remaking of all rows after a change of the store. Measures and prints; never fails on a
// missed goal.

#include "benchutil.h"
#include "diary.h"
#include "largediary.h"
#include "recipesscreen.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

void report(const char* what, double value, double goal) {
    std::printf("%-62s %8.3f ms goal <= %.2f  %s\n", what, value, goal,
                value <= goal ? "PASS" : "MISS");
}

// Typing "nudel" and deleting it again, one search text per keystroke, round and round.
struct Typing {
    QStringList texts{"n", "nu", "nud", "nude", "nudel", "nude", "nud", "nu", "n", ""};
    qsizetype next = 0;
    QString keystroke() { return texts[next++ % texts.size()]; }
};

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);

    QTemporaryDir root;
    Diary diary(root.filePath(QStringLiteral("Kostkladde/Diary.json")),
                Diary::Loaded{largeDiary(), false, std::nullopt, QString()});
    std::printf("recipes: %lld\n", static_cast<long long>(diary.data().recipes.size()));

    RecipesScreen screen;
    screen.setDiary(&diary);

    // The store published a change: every row's texts are made again.
    const double reload = medianMs(21, [&] { Q_EMIT diary.dataChanged(); });

    // One keystroke: the search compares names and the model reports the changed rows. The
    // slowest keystrokes are the first letter and deleting the last one (about 1000 rows go
    // or come back).
    Typing typing;
    const double keystroke = medianMs(201, [&] { screen.setSearch(typing.keystroke()); });
    const double widest = medianMs(
        51, [&] { screen.setSearch(QStringLiteral("n")); }, [&] { screen.setSearch(QString()); });

    // The same with a list view that shows the rows, until the window has drawn them.
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQuick\n"
                      "Window {\n"
                      "    width: 400; height: 860; visible: true\n"
                      "    property alias model: list.model\n"
                      "    ListView {\n"
                      "        id: list\n"
                      "        objectName: \"list\"\n"
                      "        anchors.fill: parent\n"
                      "        delegate: Column {\n"
                      "            required property string name\n"
                      "            required property string detail\n"
                      "            width: ListView.view.width\n"
                      "            Text { text: name; font.pixelSize: 17 }\n"
                      "            Text { text: detail; font.pixelSize: 15 }\n"
                      "        }\n"
                      "    }\n"
                      "}\n",
                      QUrl());
    const std::unique_ptr<QObject> object(component.create());
    auto* window = qobject_cast<QQuickWindow*>(object.get());
    if (!window) {
        std::printf("the list window did not load: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    window->setProperty("model", QVariant::fromValue(screen.recipes()));
    // Rendering into an image draws the frame at once, polish and layout of the list included.
    auto draw = [&] { (void)window->grabWindow(); };
    screen.setSearch(QString());
    draw();
    const double drawn = medianMs(51, [&] {
        screen.setSearch(typing.keystroke());
        draw();
    });
    const double frame = medianMs(51, draw);
    screen.setSearch(QString());
    draw();
    if (auto* list = window->findChild<QQuickItem*>(QStringLiteral("list")))
        std::printf("list view: %d rows, %lld delegates made\n", list->property("count").toInt(),
                    static_cast<long long>(
                        list->property("contentItem").value<QQuickItem*>()->childItems().size()));

    report("all rows made again after a change of the store", reload, 16);
    report("one keystroke in the search: filter and model update", keystroke, 1);
    report("deleting the last letter: all rows back", widest, 2);
    report("one keystroke in the search to the drawn list", drawn, 16);
    std::printf("  of which drawing an unchanged list                             %8.3f ms\n",
                frame);
    return 0;
}
