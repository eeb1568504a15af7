#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Where file dialogs start and how what they return becomes a path on this device.
namespace FileChoice {

// The folder a dialog proposes: the documents folder when it exists, else the home folder.
// A folder that does not exist is never proposed (a save there would fail).
QString proposedFolder(const QString& documents, const QString& home);
// The same for this user: the documents and home folders of the platform.
QString proposedFolder();

// The local path of what a dialog returned: a file URL as it is, a bare path (typed, or
// relative to the dialog's folder) resolved against `folder`, "~/" against `home`. None for
// anything not on this device (another scheme) or an empty name.
std::optional<QString> localPath(const QUrl& chosen, const QString& folder, const QString& home);
// A typed path: "~/…" within `home`, "/…" as it is, anything else within `folder`.
QString typedPath(const QString& path, const QString& folder, const QString& home);
// `path` with "." and `suffix` added unless it already ends in them (in any case).
QString withSuffix(QString path, QStringView suffix);
// A local path for saving a JSON document: as localPath(), with ".json" added unless the name
// already ends in it (in any case).
std::optional<QString> jsonSavePath(const QUrl& chosen, const QString& folder, const QString& home);

} // namespace FileChoice

// What the file dialogs of the screens ask in QML: which chooser to show (the desktop's own
// through the XDG desktop portal, or the app's own), the proposed folder, and the file URL of a
// typed name. The portal is asked once, without waiting, whether it offers a file chooser.
class FileChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True once the session's desktop portal answered that it has a file chooser and Qt's portal
    // theme is in use, so that Qt's file dialogs are the desktop's.
    Q_PROPERTY(bool desktop READ desktop NOTIFY desktopChanged)

public:
    explicit FileChooser(QObject* parent = nullptr);

    bool desktop() const { return m_desktop; }

    // The folder dialogs start in (see FileChoice::proposedFolder).
    Q_INVOKABLE static QUrl proposedFolder();
    // The file URL of `name` typed in the app's own dialog showing `folder`: relative names are
    // taken within the folder, "/…" and "~/…" as they are; `suffix` ("json") is added when the
    // name does not end in it. An empty URL for an empty name.
    Q_INVOKABLE static QUrl typedFile(const QUrl& folder, const QString& name,
                                      const QString& suffix);
    // The folder and the name of the local `file`, for a dialog that proposes it.
    Q_INVOKABLE static QUrl folderOf(const QUrl& file);
    Q_INVOKABLE static QString fileNameOf(const QUrl& file);
    // Whether a file (or anything else) is at the local `file`.
    Q_INVOKABLE static bool exists(const QUrl& file);
    // "12,5 kB" for a file's size in bytes.
    Q_INVOKABLE static QString sizeText(qint64 bytes);
    // "05.03.2024, 12:00" for a file's time.
    Q_INVOKABLE static QString timeText(const QDateTime& time);

    // Whether the platform theme in use hands Qt's file dialogs to the portal: the theme named
    // in `theme` (QT_QPA_PLATFORMTHEME) is "xdgdesktopportal" and its plugin is installed.
    static bool portalTheme(const QString& theme);

Q_SIGNALS:
    void desktopChanged();

private:
    bool m_desktop = false;
};

// The short confirmations shown over the current screen ("Profil gespeichert."). Screens hand
// their texts here; the shell shows the newest one for a few seconds and clears it.
class Notices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString text READ text NOTIFY changed)
    // Counts the notices shown, so that the same text shown again restarts its time.
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    explicit Notices(QObject* parent = nullptr) : QObject(parent) {}

    QString text() const { return m_text; }
    int serial() const { return m_serial; }
    Q_INVOKABLE void show(const QString& text);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void changed();

private:
    QString m_text;
    int m_serial = 0;
};
