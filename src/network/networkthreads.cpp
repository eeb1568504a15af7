#include "networkthreads.h"

#include <QDir>
#include <QFile>
#include <QThread>

namespace {

// Qt names each manager's thread "QNetworkAccessManager thread"; the kernel keeps the first
// 15 bytes of a thread's name.
bool hasNetworkThread() {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(task + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccessM"))
            return true;
    }
    return false;
}

} // namespace

bool waitForNetworkThreads(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (hasNetworkThread()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QThread::msleep(5);
    }
    return true;
}
