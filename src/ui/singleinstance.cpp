/*
 * Makes one process per directory the first by a lock file, and lets a later one ask it over a
 * local socket to come forward. The constructor decides the role: the holder of the lock listens,
 * the other only clears m_first. activateRunning() then sends the request line, and answer() in
 * the first process replies and emits activationRequested(). Both sides derive the socket name
 * from the same cleaned directory.
 */
#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>

namespace {
// The line break ends each message, so canReadLine() tells when it has arrived whole.
const QByteArray request = "activate\n";
const QByteArray reply = "ok\n";
// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype longestSocketPath = 100;
} // namespace

// The length is counted in encoded bytes, not characters. The suffix takes 10, so a directory of
// 90 bytes still gives a path of 100, while 91 switches to the hashed name, which has 35
// characters for any directory.
QString SingleInstance::socketName(const QString& directory) {
    const QString path = QDir::cleanPath(directory) + QStringLiteral("/.instance");
    if (QFile::encodeName(path).size() <= longestSocketPath)
        return path;
    // A plain name lives in the temporary directory; only this user may connect to it.
    const QByteArray hash = QCryptographicHash::hash(QFile::encodeName(QDir::cleanPath(directory)),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .left(24);
    return QStringLiteral("kostkladde-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(const QString& directory, Storage storage, QObject* parent)
    : QObject(parent), m_directory(QDir::cleanPath(directory)) {
    if (!storage.createDirectory(m_directory))
        return;
    auto lock = storage.tryLock(m_directory + QStringLiteral("/.lock"));
    // An empty outer result means that the lock could not be tried, and m_first is left alone; an
    // empty inner one means that another holder has it.
    if (!lock)
        return;
    if (!*lock) {
        m_first = false;
        return;
    }
    m_lock = std::move(*lock);
    // Holding the lock, any socket left under the name belongs to an app that died.
    const QString name = socketName(m_directory);
    QLocalServer::removeServer(name);
    // Must be set before listen(), which creates the socket with these access rights.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
    m_server.listen(name);
}

void SingleInstance::answer() {
    // One signal can stand for several waiting connections, so the queue is drained.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Data can arrive in pieces; an incomplete line waits for the next readyRead.
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == request) {
                socket->write(reply);
                Q_EMIT activationRequested();
            }
            // Any other line is closed without a reply. Bytes still to be written go out before
            // the socket closes.
            socket->disconnectFromServer();
        });
    }
}

// One deadline spans all attempts and waits, so retries do not extend the timeout. Each wait gets
// at least 1 ms, and a timeout of 0 returns false without an attempt.
bool SingleInstance::activateRunning(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    const QString name = socketName(m_directory);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(int(std::max<qint64>(deadline.remainingTime(), 1)))) {
            socket.write(request);
            if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
                return false;
            // Waits on until a whole line is there, the time runs out or the connection ends; the
            // line is checked once more afterwards because the loop ends in all these cases.
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                ;
            return socket.canReadLine() && socket.readLine() == reply;
        }
        // The running app may not be listening yet.
        QThread::msleep(50);
    }
    return false;
}
