// The one place that builds the app: the German locale, the Material style, the diary store
// for the user's data directory, the clock, and the window with the root view.

#include "clock.h"
#include "diary.h"
#include "friendssession.h"
#include "labelreader.h"
#include "mainwindow.h"
#include "networkthreads.h"
#include "numbers.h"
#include "productservices.h"
#include "quickaccessibility.h"
#include "singleinstance.h"
#include "storage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QProcessEnvironment>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

namespace {

// The answer to "--version" or "--help", if one of them was asked for. It is given before Qt
// starts, so it works without a display.
std::optional<std::string> commandLineAnswer(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--version" || argument == "-v")
            return std::string("Kostkladde ") + KK_VERSION + "\n";
        if (argument == "--help" || argument == "-h")
            return "Aufruf: kostkladde [Option]\n"
                   "Kostkladde: Ernährungstagebuch und Essensplaner.\n"
                   "\n"
                   "Optionen:\n"
                   "  -h, --help     diese Hilfe zeigen\n"
                   "  -v, --version  die Version zeigen\n";
    }
    return std::nullopt;
}

// File dialogs are the desktop's own where the session has an XDG desktop portal: Qt's portal
// theme hands them to it (it takes the palette, fonts and icons from the theme Qt would choose
// otherwise). Asked for here, before Qt starts, unless the user named a theme of their own;
// the dialogs check whether the portal really offers a file chooser (FileChooser).
void askForPortalDialogs(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME"))
        return;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("-platformtheme") ||
            std::string_view(argv[i]).starts_with("--platformtheme"))
            return;
    qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
}

} // namespace

int main(int argc, char* argv[]) {
    if (const std::optional<std::string> answer = commandLineAnswer(argc, argv)) {
        std::fputs(answer->c_str(), stdout);
        return 0;
    }
    QElapsedTimer started;
    started.start();
    // Qt takes the first thread that touches it as its main thread, and the default locale
    // must be set before other threads read it: both happen here, before any other thread
    // starts, or the window draws but never receives input.
    CameraAccess::chooseBackend();
    askForPortalDialogs(argc, argv);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Kostkladde"));
    QGuiApplication::setApplicationVersion(QStringLiteral(KK_VERSION));
    // The installed desktop entry's name: the window's app id on Wayland, and its icon there.
    QGuiApplication::setDesktopFileName(QStringLiteral(KK_APP_ID));
    QLocale::setDefault(germanLocale());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    installQtTranslations(app);

    // One app per data directory: a second start brings the running window to the front.
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString directory =
        Storage::applicationSupportDirectory(environment) + QStringLiteral("/Kostkladde");
    SingleInstance instance(directory);
    if (!instance.isFirst()) {
        if (instance.activateRunning())
            return 0;
        std::fprintf(stderr, "Kostkladde läuft bereits, antwortet aber nicht.\n");
        return 1;
    }

    // The diary file is read, decoded and validated on a second thread while the window and
    // its screens are made on this one, hidden and empty until the data is there.
    const QString file = directory + QStringLiteral("/Diary.json");
    std::future<Diary::Loaded> loading =
        std::async(std::launch::async, [file] { return Diary::load(file); });

    // Photos of nutrition tables are read on the reader's own thread; it waits for a photo in
    // hand when main returns, after the screens that use it are gone.
    LabelReader labelReader;

    QQmlEngine engine;
    MainWindowComponent component(engine);
    installQuickAccessibility();

    Diary diary(file, Diary::Loaded{Backup::empty()});
    Clock clock;
    // Screenshots and demonstrations can fix the moment: KK_NOW=2024-03-05T12:00:00
    if (const QString now = environment.value(QStringLiteral("KK_NOW")); !now.isEmpty())
        clock.setFixedNow(QDateTime::fromString(now, Qt::ISODate));

    // Product lookups, label reading and the camera, shared by every product form. The guard
    // is destroyed after the manager: main returns once the manager's thread has ended.
    const struct NetworkThreadsEnded {
        ~NetworkThreadsEnded() { waitForNetworkThreads(); }
    } networkThreadsEnded;
    QNetworkAccessManager network;
    ProductServices products(&network, &labelReader, CameraAccess::system());

    // The friends service: its address and, for a service with its own certificate, the one
    // certificate it is trusted by, both fixed when the app is built.
    const Storage friendsResources(FileSystem::system(), QStringLiteral(KK_FRIENDS_RESOURCES));
    FriendsSession::Options friendsOptions;
    friendsOptions.endpoint = FriendsSession::endpointFromResources(friendsResources);
    friendsOptions.tls = FriendsSession::trustFromResources(friendsResources);
    friendsOptions.keyDirectory =
        AccountKeys::keyDirectory(Storage::applicationSupportDirectory(environment));
    FriendsSession friends(std::move(friendsOptions));

    const std::unique_ptr<QQuickWindow> window =
        component.create(diary, clock, &products, &friends, false);
    if (!window)
        return 1;
    const qint64 created = started.elapsed();
    diary.finishLoading(loading.get());
    const qint64 loaded = started.elapsed();
    window->setVisible(true);
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [&window] {
        if (window->windowStates() & Qt::WindowMinimized)
            window->showNormal();
        window->show();
        window->raise();
        window->requestActivate();
    });

    // For the start-up benchmark: report the first drawn frame and quit (once: a second frame
    // may be swapped before the event loop ends).
    if (environment.value(QStringLiteral("KK_QUIT_AFTER_FIRST_FRAME")) == QStringLiteral("1")) {
        QObject::connect(
            window.get(), &QQuickWindow::frameSwapped, &app,
            [=] {
                std::printf(
                    "first frame: screens created %lld ms, diary loaded and shown %lld ms, drawn "
                    "%lld ms\n",
                    created, loaded, started.elapsed());
                std::fflush(stdout);
                QCoreApplication::quit();
            },
            Qt::SingleShotConnection);
    } else {
        // Once the first frame is up, the store prepares what its changes start from on a
        // second thread, so that the first tap does not wait for it. The window's own icon
        // (for X11, where it is drawn from the SVG at several sizes, some 25 ms) comes then too.
        QObject::connect(
            window.get(), &QQuickWindow::frameSwapped, &app,
            [&diary] {
                diary.prepareChanges();
                QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/" KK_APP_ID ".svg")));
            },
            Qt::SingleShotConnection);
    }
    return app.exec();
}
