#pragma once

#include <QByteArray>
#include <QString>
#include <cerrno>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs `call` in a child process and returns the text it gave. A call that never returns or
// that ends the process (an uncaught exception, a crash) gives "<blockiert>" or
// "<abgebrochen>", so that such a fault fails one test instead of stopping the whole run.
// The bound of a minute is far beyond any working call and is no measure of speed.
inline QString inChild(const std::function<QString()>& call) {
    int channel[2];
    if (::pipe(channel) != 0)
        return QStringLiteral("<keine Pipe>");
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const QByteArray text = call().toUtf8();
        for (qsizetype sent = 0; sent < text.size();) {
            const ssize_t n =
                ::write(channel[1], text.constData() + sent, size_t(text.size() - sent));
            if (n <= 0)
                break;
            sent += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    QByteArray text;
    bool blocked = false;
    for (;;) {
        pollfd ready{channel[0], POLLIN, 0};
        const int polled = ::poll(&ready, 1, 60'000);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0) {
            blocked = true;
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(channel[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(channel[0]);
    if (blocked)
        ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (blocked)
        return QStringLiteral("<blockiert>");
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QStringLiteral("<abgebrochen>");
    return QString::fromUtf8(text);
}
