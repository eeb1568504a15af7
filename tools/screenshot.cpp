// Renders the app offscreen into a PNG for visual review:
//   screenshot <out.png> [--dark|--light] [--size 400x860] [--tab N] [--now 2024-03-05T12:00]
//              [--diary file.json]
//              [--sheet add-meal|add-product|scanner|repeat|shopping|recipe-editor|backup|
//              restore]
//              [--recipe N] [--push weight]
//              [--friends https://… --friends-certificate cert.pem [--friends-register NAME]]
// Without --diary the app shows its sample data; with it, a copy of that diary file. --sheet
// opens a sheet of the day screen: add-meal for lunch with the fifth recipe chosen, add-meal in
// product mode, the barcode scanner, the previous day's meals to repeat (repeat) or the
// shopping list (shopping); recipe-editor opens the recipe editor on the recipes tab.
// --recipe shows the Nth recipe (from 0) on the recipes tab; with recipe-editor, edits it.
// --push weight opens the weight log on the profile tab, on top of the tab's first page.
// --notice TEXT shows TEXT as a notice over the screen.
// --sheet backup and restore open the file dialog of "Daten sichern" or "Daten laden".
// --friends connects the friends screens to the service at that address, trusting the given
// certificate; --friends-register first sets up a friends profile with that name.

#include "clock.h"
#include "diary.h"
#include "filechoice.h"
#include "friendssession.h"
#include "labelreader.h"
#include "mainwindow.h"
#include "productservices.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KostkladdePlugin)

int main(int argc, char* argv[]) {
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        // The colours read the appearance when they are first used, before the parser runs.
        if (QByteArray(argv[i]) == "--dark")
            qputenv("KK_APPEARANCE", "dark");
        if (QByteArray(argv[i]) == "--light")
            qputenv("KK_APPEARANCE", "light");
    }
    CameraAccess::chooseBackend();
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    installQtTranslations(app);

    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("out"), QStringLiteral("PNG file to write"));
    parser.addOption({QStringLiteral("dark"), QStringLiteral("Dark appearance")});
    parser.addOption({QStringLiteral("light"), QStringLiteral("Light appearance")});
    parser.addOption({QStringLiteral("size"), QStringLiteral("Window size"), QStringLiteral("WxH"),
                      QStringLiteral("400x860")});
    parser.addOption({QStringLiteral("tab"), QStringLiteral("Tab to show"), QStringLiteral("N"),
                      QStringLiteral("0")});
    parser.addOption(
        {QStringLiteral("now"), QStringLiteral("The current moment"), QStringLiteral("ISO date")});
    parser.addOption(
        {QStringLiteral("diary"), QStringLiteral("Diary file to show"), QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("sheet"), QStringLiteral("Sheet to open"),
         QStringLiteral(
             "add-meal|add-product|scanner|repeat|shopping|recipe-editor|backup|restore")});
    parser.addOption({QStringLiteral("recipe"), QStringLiteral("Recipe to show (recipes tab)"),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("push"), QStringLiteral("Page to open on the profile tab"),
                      QStringLiteral("weight")});
    parser.addOption({QStringLiteral("notice"), QStringLiteral("A notice to show over the screen"),
                      QStringLiteral("text")});
    parser.addOption({QStringLiteral("friends"), QStringLiteral("Friends service address"),
                      QStringLiteral("url")});
    parser.addOption({QStringLiteral("friends-certificate"),
                      QStringLiteral("The friends service's certificate"), QStringLiteral("pem")});
    parser.addOption({QStringLiteral("friends-register"),
                      QStringLiteral("Set up a friends profile first"), QStringLiteral("name")});
    parser.process(app);
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(2);

    QTemporaryDir root;
    const QString file = root.filePath(QStringLiteral("Kostkladde/Diary.json"));
    if (parser.isSet(QStringLiteral("diary"))) {
        QDir().mkpath(root.filePath(QStringLiteral("Kostkladde")));
        QFile::copy(parser.value(QStringLiteral("diary")), file);
    }
    Diary diary(file);
    Clock clock;
    if (parser.isSet(QStringLiteral("now")))
        clock.setFixedNow(QDateTime::fromString(parser.value(QStringLiteral("now")), Qt::ISODate));

    LabelReader labelReader;
    QNetworkAccessManager network;
    ProductServices products(&network, &labelReader, CameraAccess::system());

    FriendsSession::Options friendsOptions;
    if (parser.isSet(QStringLiteral("friends"))) {
        friendsOptions.endpoint =
            FriendsSession::parseEndpoint(parser.value(QStringLiteral("friends")).toUtf8());
        QFile certificate(parser.value(QStringLiteral("friends-certificate")));
        if (certificate.open(QIODevice::ReadOnly))
            friendsOptions.tls = FriendsSession::trustFor(certificate.readAll());
    }
    friendsOptions.keyDirectory = root.filePath(QStringLiteral("Kostkladde/Friends"));
    friendsOptions.credentials = std::make_shared<NoCredentialStore>();
    FriendsSession friends(std::move(friendsOptions));
    if (parser.isSet(QStringLiteral("friends-register")))
        QCoro::waitFor(friends.registerProfile(parser.value(QStringLiteral("friends-register"))));

    QQmlEngine engine;
    const std::unique_ptr<QQuickWindow> window =
        MainWindowComponent(engine).create(diary, clock, &products, &friends);
    if (!window)
        return 1;
    const QStringList size = parser.value(QStringLiteral("size")).split(QLatin1Char('x'));
    window->resize(size.value(0).toInt(), size.value(1).toInt());
    if (QObject* tabBar = window->findChild<QObject*>(QStringLiteral("tabBar")))
        tabBar->setProperty("currentIndex", parser.value(QStringLiteral("tab")).toInt());

    const QString sheet = parser.value(QStringLiteral("sheet"));
    const bool fileDialog = sheet == QStringLiteral("backup") || sheet == QStringLiteral("restore");
    if (QObject* day = window->findChild<QObject*>(QStringLiteral("dayScreen"));
        day && !sheet.isEmpty() && !fileDialog) {
        if (sheet == QStringLiteral("scanner")) {
            day->setProperty("showingScanner", true);
        } else if (sheet == QStringLiteral("repeat")) {
            day->setProperty("showingRepeat", true);
        } else if (sheet == QStringLiteral("shopping")) {
            day->setProperty("showingShopping", true);
        } else if (sheet == QStringLiteral("add-product")) {
            QMetaObject::invokeMethod(day, "enterProductByHand");
            QMetaObject::invokeMethod(day, "scannerClosed");
        } else {
            QMetaObject::invokeMethod(day, "addMeal", Q_ARG(int, 1));
            QTimer::singleShot(300, &app, [&window] {
                if (QObject* screen = window->findChild<QObject*>(QStringLiteral("addMealScreen")))
                    QMetaObject::invokeMethod(screen, "chooseRecipe", Q_ARG(int, 5));
            });
        }
    }

    // The recipes tab: a recipe's page, and the editor for it or for a new recipe.
    const bool recipeEditor = sheet == QStringLiteral("recipe-editor");
    if (parser.isSet(QStringLiteral("recipe")) || recipeEditor) {
        if (QObject* tabBar = window->findChild<QObject*>(QStringLiteral("tabBar")))
            tabBar->setProperty("currentIndex", 2);
        const qsizetype index = parser.value(QStringLiteral("recipe")).toInt();
        if (QObject* list = window->findChild<QObject*>(QStringLiteral("recipesView"))) {
            if (parser.isSet(QStringLiteral("recipe")) && index < diary.data().recipes.size()) {
                QMetaObject::invokeMethod(list, "openRecipe",
                                          Q_ARG(QVariant, diary.data().recipes[index].id));
                if (recipeEditor)
                    QTimer::singleShot(300, &app, [&window] {
                        if (QObject* detail =
                                window->findChild<QObject*>(QStringLiteral("recipeScreen")))
                            detail->setProperty("editing", true);
                    });
            } else if (recipeEditor) {
                if (QObject* screen = list->findChild<QObject*>(QStringLiteral("recipesScreen")))
                    screen->setProperty("creating", true);
            }
        }
    }

    if (parser.isSet(QStringLiteral("notice")))
        if (auto* notices =
                engine.singletonInstance<Notices*>(qmlTypeId("Kostkladde", 1, 0, "Notices")))
            notices->show(parser.value(QStringLiteral("notice")));

    // The file dialogs of the profile tab: saving a backup, loading one.
    if (fileDialog) {
        if (QObject* tabBar = window->findChild<QObject*>(QStringLiteral("tabBar")))
            tabBar->setProperty("currentIndex", 3);
        if (QObject* profile = window->findChild<QObject*>(QStringLiteral("profileScreen")))
            profile->setProperty(sheet == QStringLiteral("backup") ? "exporting" : "importing",
                                 true);
    }

    // The profile tab: a page pushed onto its stack, whatever the tab's first page is.
    const bool pushed = parser.value(QStringLiteral("push")) == QStringLiteral("weight");
    if (pushed) {
        if (QObject* tabBar = window->findChild<QObject*>(QStringLiteral("tabBar")))
            tabBar->setProperty("currentIndex", 3);
        QObject* stack = window->findChild<QObject*>(QStringLiteral("stack3"));
        auto* page = new QQmlComponent(
            &engine, QUrl(QStringLiteral("qrc:/Kostkladde/qml/WeightView.qml")), &app);
        for (const QQmlError& error : page->errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        if (stack && page->isReady()) {
            // StackView.push takes its arguments as JavaScript values only.
            auto* scope = new QQmlContext(qmlContext(stack), &app);
            scope->setContextProperty(QStringLiteral("pushedPage"), page);
            scope->setContextProperty(QStringLiteral("pushedDiary"), &diary);
            scope->setContextProperty(QStringLiteral("pushedClock"), &clock);
            // Without the push transition, so that the page stands still when grabbed.
            const QMetaObject* type = stack->metaObject();
            const int immediate =
                type->enumerator(type->indexOfEnumerator("Operation")).keyToValue("Immediate");
            QQmlExpression push(scope, stack,
                                QStringLiteral("push(pushedPage, { diary: pushedDiary, clock: "
                                               "pushedClock }, %1)")
                                    .arg(immediate));
            push.evaluate();
            if (push.hasError())
                std::fprintf(stderr, "%s\n", qPrintable(push.error().toString()));
        }
    }

    // Let the layout settle and a sheet or a pushed page finish moving in, then grab.
    const bool moving = !sheet.isEmpty() || pushed || parser.isSet(QStringLiteral("recipe"));
    QTimer::singleShot(moving ? 900 : 500, &app, [&] {
        const QImage image = window->grabWindow();
        const QString out = parser.positionalArguments().first();
        if (!image.save(out)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(out));
            QCoreApplication::exit(1);
            return;
        }
        std::printf("%s\n", qPrintable(out));
        QCoreApplication::quit();
    });
    return app.exec();
}
