/*
 * Serves one fixed page over HTTP through Qt's signals, so it answers only while the event loop of
 * its thread runs. Each connection gets one response and is then closed.
 */
#include "support/page_server.h"

#include <QTcpSocket>

#include <stdexcept>

namespace vorlinex::test {

PageServer::PageServer(QByteArray html) : html_(std::move(html))
{
    // Without a port given, the system picks a free one, which url() reports.
    if (!server_.listen(QHostAddress::LocalHost))
        throw std::runtime_error("cannot listen on 127.0.0.1");
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                              "Content-Length: "
                              + QByteArray::number(html_.size()) + "\r\n\r\n" + html_);
                // The socket closes only after the response waiting in its buffer has been sent.
                socket->disconnectFromHost();
            });
            // Frees each socket once its connection ends, rather than with the server.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

QString PageServer::url() const
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort());
}

} // namespace vorlinex::test
