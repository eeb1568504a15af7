#pragma once

#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>

// For the test servers: sends `body` one byte every 100 ms, then closes, as a server does
// that keeps a request alive without ever finishing it in time.
inline void trickle(QTcpSocket* socket, const QByteArray& body) {
    auto* timer = new QTimer(socket); // goes with the socket
    QObject::connect(timer, &QTimer::timeout, socket,
                     [socket, timer, body, sent = qsizetype(0)]() mutable {
                         if (sent == body.size()) {
                             timer->stop();
                             socket->disconnectFromHost();
                             return;
                         }
                         socket->write(body.sliced(sent++, 1));
                     });
    timer->start(100);
}
