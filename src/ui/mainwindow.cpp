/*
 * Compiles the main window's QML when the component is constructed and builds the window later, in
 * create(), which hands over the diary, the clock and the services as initial properties. The
 * import path has to be known to the engine before the URL is loaded. When either step fails, the
 * QML errors go to stderr and the caller gets a null pointer.
 */
#include "mainwindow.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

void installQtTranslations(QCoreApplication& app) {
    // The application owns the translator, which has to stay alive for as long as it is installed.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qt"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void MainWindowComponent::addModuleImportPath(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

MainWindowComponent::MainWindowComponent(QQmlEngine& engine) : m_component(&engine) {
    addModuleImportPath(engine);
    m_component.loadUrl(QUrl(QStringLiteral("qrc:/Kostkladde/qml/Main.qml")));
}

std::unique_ptr<QQuickWindow> MainWindowComponent::create(Diary& diary, Clock& clock,
                                                          ProductServices* products,
                                                          FriendsSession* friends, bool visible) {
    // A component that did not load (a QML module missing on this system, say) must not be
    // asked for an object: Qt then crashes instead of reporting why.
    if (!m_component.isReady()) {
        printErrors();
        return nullptr;
    }
    std::unique_ptr<QObject> root(m_component.createWithInitialProperties(
        {{QStringLiteral("diary"), QVariant::fromValue(&diary)},
         {QStringLiteral("clock"), QVariant::fromValue(&clock)},
         {QStringLiteral("products"), QVariant::fromValue(products)},
         {QStringLiteral("friends"), QVariant::fromValue(friends)},
         {QStringLiteral("visible"), visible}}));
    // Fails both when no object was made and when the root is not a window; in the second case
    // `root` still owns the object and deletes it on return.
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        printErrors();
        return nullptr;
    }
    // Ownership moves to the returned pointer; without the release the window would be deleted
    // twice.
    root.release();
    return std::unique_ptr<QQuickWindow>(window);
}

void MainWindowComponent::printErrors() const {
    for (const QQmlError& error : m_component.errors())
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
}
