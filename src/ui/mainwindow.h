#pragma once

#include "clock.h"
#include "diary.h"
#include "friendssession.h"
#include "productservices.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <memory>

// The app's window (Main.qml of the static QML module "Kostkladde"). Compiling it and
// creating it are separate steps, so that the app can compile while the diary still loads.
// Loads Qt's own German texts (the buttons of the file dialogs and the like) for the app's
// lifetime; without the translation files installed, Qt's English texts stay.
void installQtTranslations(QCoreApplication& app);

class MainWindowComponent {
public:
    // Lets `engine` find the static module, which lives under qrc:/ (Qt 6.4 does not look
    // there by itself).
    static void addModuleImportPath(QQmlEngine& engine);

    explicit MainWindowComponent(QQmlEngine& engine);

    // The window showing `diary` with `clock`, its product forms served by `products` and
    // its friends screens by `friends`; nothing (with the errors printed) when the QML cannot
    // be created. A window made without `visible` is shown later with setVisible().
    std::unique_ptr<QQuickWindow> create(Diary& diary, Clock& clock,
                                         ProductServices* products = nullptr,
                                         FriendsSession* friends = nullptr, bool visible = true);

private:
    void printErrors() const;

    QQmlComponent m_component;
};
