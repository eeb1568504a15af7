/*
 * Hands out one photo path at a time in a temporary folder that is created on the first request
 * and emptied before each further path.
 */
#include "photofolder.h"

#include <QDir>
#include <QFile>

PhotoFolder::PhotoFolder(QObject* parent) : QObject(parent) {}

PhotoFolder::~PhotoFolder() = default;

QString PhotoFolder::nextPhotoPath() {
    if (!m_folder) {
        // QTemporaryDir makes the folder readable by its owner only.
        m_folder = std::make_unique<QTemporaryDir>(QDir::tempPath() +
                                                   QStringLiteral("/kostkladde-photo-XXXXXX"));
    }
    if (!m_folder->isValid())
        return {};
    const QDir folder(m_folder->path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));
    // Counting up gives each photo a new name, photo-1.jpg and then photo-2.jpg, so its URL
    // changes too.
    ++m_count;
    return folder.filePath(QStringLiteral("photo-%1.jpg").arg(m_count));
}

QUrl PhotoFolder::fileUrl(const QString& path) {
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}
