/*
 * Turns what file dialogs return and users type into cleaned local paths, and holds the dialog and
 * notice state that QML reads. The FileChoice functions work on strings with the folder and home
 * passed in; FileChooser wraps some of them, supplies the platform's home folder and converts to
 * and from URLs. Its `desktop` flag starts false and can turn true once, when the D-Bus reply
 * arrives through the event loop.
 */
#include "filechoice.h"

#include "numbers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QStandardPaths>

namespace FileChoice {

QString proposedFolder(const QString& documents, const QString& home) {
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return QDir::cleanPath(documents);
    return QDir::cleanPath(home);
}

QString proposedFolder() {
    return proposedFolder(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                          QDir::homePath());
}

std::optional<QString> localPath(const QUrl& chosen, const QString& folder, const QString& home) {
    if (chosen.isLocalFile()) {
        const QString path = chosen.toLocalFile();
        // A file URL without a path counts as no choice.
        return path.isEmpty() ? std::nullopt : std::optional<QString>(QDir::cleanPath(path));
    }
    // Only a bare path is on this device; "https:" and the like are not.
    if (!chosen.scheme().isEmpty() || chosen.isEmpty())
        return std::nullopt;
    const QString path = chosen.path();
    if (path.isEmpty())
        return std::nullopt;
    return typedPath(path, folder, home);
}

QString typedPath(const QString& path, const QString& folder, const QString& home) {
    // mid(1) drops just the tilde: with home "/home/u", "~/a.json" becomes "/home/u/a.json" and
    // "~" the home itself. "~bob/a.json" is not expanded and counts as a name within `folder`.
    if (path == u"~" || path.startsWith(u"~/"))
        return QDir::cleanPath(home + path.mid(1));
    // absoluteFilePath() leaves an absolute path alone; cleanPath() then resolves dots, so
    // "../a.json" in "/home/u/docs" becomes "/home/u/a.json".
    return QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

QString withSuffix(QString path, QStringView suffix) {
    // The dot is part of the test: "a.JSON" stays, while a file called just "json" becomes
    // "json.json".
    if (!suffix.isEmpty() && !path.endsWith(u'.' + suffix.toString(), Qt::CaseInsensitive))
        path += u'.' + suffix.toString();
    return path;
}

std::optional<QString> jsonSavePath(const QUrl& chosen, const QString& folder,
                                    const QString& home) {
    const std::optional<QString> path = localPath(chosen, folder, home);
    return path ? std::optional<QString>(withSuffix(*path, u"json")) : std::nullopt;
}

} // namespace FileChoice

FileChooser::FileChooser(QObject* parent) : QObject(parent) {
    if (!portalTheme(qEnvironmentVariable("QT_QPA_PLATFORMTHEME")))
        return;
    // The portal has a file chooser when its FileChooser interface answers with a version.
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QStringLiteral("org.freedesktop.portal.FileChooser") << QStringLiteral("version");
    // The watcher is a child of the chooser, which is also the connection's context, so no reply
    // reaches the lambda after the chooser is gone.
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                const QDBusPendingReply<QDBusVariant> reply = *call;
                // Deferred because the watcher is still emitting `finished`, and placed before the
                // checks so that the early return frees it too.
                call->deleteLater();
                // A value that does not convert to a number reads as 0 and counts as no chooser.
                if (reply.isError() || reply.value().variant().toUInt() < 1)
                    return;
                m_desktop = true;
                Q_EMIT desktopChanged();
            });
}

bool FileChooser::portalTheme(const QString& theme) {
    if (theme != u"xdgdesktopportal")
        return false;
    const QString plugins = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    return QFileInfo::exists(plugins + QStringLiteral("/platformthemes/libqxdgdesktopportal.so"));
}

QUrl FileChooser::proposedFolder() {
    return QUrl::fromLocalFile(FileChoice::proposedFolder());
}

QUrl FileChooser::typedFile(const QUrl& folder, const QString& name, const QString& suffix) {
    // A typed name is a path, never a URL: "a#b.json" is a file name.
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QUrl();
    // A typed file URL has its escapes decoded, so "%20" becomes a space; in a plain path it stays
    // as typed.
    const QString file =
        trimmed.startsWith(u"file:/")
            ? QUrl(trimmed).toLocalFile()
            : FileChoice::typedPath(trimmed, folder.toLocalFile(), QDir::homePath());
    return QUrl::fromLocalFile(FileChoice::withSuffix(file, suffix));
}

QUrl FileChooser::folderOf(const QUrl& file) {
    return QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
}

QString FileChooser::fileNameOf(const QUrl& file) {
    return QFileInfo(file.toLocalFile()).fileName();
}

bool FileChooser::exists(const QUrl& file) {
    return file.isLocalFile() && QFileInfo::exists(file.toLocalFile());
}

QString FileChooser::sizeText(qint64 bytes) {
    // The unit follows the unrounded count in decimal steps: 999 stays in Byte, 1000 is 1 kB and
    // 1000000 is 1 MB.
    if (bytes < 1000)
        return number(double(bytes), 0) + QStringLiteral(" Byte");
    if (bytes < 1000 * 1000)
        return number(double(bytes) / 1000.0, 1) + QStringLiteral(" kB");
    return number(double(bytes) / 1e6, 1) + QStringLiteral(" MB");
}

QString FileChooser::timeText(const QDateTime& time) {
    return time.isValid() ? time.toString(QStringLiteral("dd.MM.yyyy, HH:mm")) : QString();
}

void Notices::show(const QString& text) {
    if (text.isEmpty())
        return;
    // Text and serial share one signal, so both are set before it is emitted.
    m_text = text;
    ++m_serial;
    Q_EMIT changed();
}

void Notices::clear() {
    if (m_text.isEmpty())
        return;
    // The serial stays, as it counts only texts shown.
    m_text.clear();
    Q_EMIT changed();
}
