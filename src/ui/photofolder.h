#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>

// A private folder (only the user may enter it) for the photo the label camera takes. A new
// photo replaces the one before; the folder and what it holds go with the object.
class PhotoFolder : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PhotoFolder(QObject* parent = nullptr);
    ~PhotoFolder() override;

    // A path in the folder for the next photo; any earlier photo is removed first. Empty when
    // the folder cannot be made.
    Q_INVOKABLE QString nextPhotoPath();
    // The address of a file, for the photo's owner.
    Q_INVOKABLE static QUrl fileUrl(const QString& path);

private:
    std::unique_ptr<QTemporaryDir> m_folder; // made at the first photo
    int m_count = 0;
};
