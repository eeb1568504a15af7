#pragma once

#include "storage.h"

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <optional>

// One running app per data directory: two apps writing one diary would undo each other's
// changes. The first start holds an exclusive lock on "<directory>/.lock" for as long as it
// runs and listens on a local socket beside it; a later start finds the lock taken, asks the
// running app to bring its window to the front, and ends. The lock dies with its process, so
// a crashed app never blocks the next start.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // Takes the lock for `directory` (created 0700 when missing). When the directory or its
    // lock cannot be used at all (a read-only home), this start runs unguarded as the first.
    explicit SingleInstance(const QString& directory, Storage storage = Storage(),
                            QObject* parent = nullptr);

    // Whether this start owns the data directory.
    bool isFirst() const { return m_first; }
    // For a later start: asks the running app to show its window; true once it answered.
    // Blocks for at most `timeoutMs` (the first start may still be starting up).
    bool activateRunning(int timeoutMs = 5000);

    // The local socket's name for `directory`: a path inside it, or a name derived from it
    // where such a path would be too long for a socket.
    static QString socketName(const QString& directory);

Q_SIGNALS:
    // A later start asked for the window.
    void activationRequested();

private:
    void answer();

    QString m_directory;
    std::optional<FileLock> m_lock;
    bool m_first = true;
    QLocalServer m_server;
};
