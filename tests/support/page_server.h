#pragma once

// A tiny HTTP server on 127.0.0.1 that answers every request with one page.

#include <QByteArray>
#include <QTcpServer>

namespace vorlinex::test {

class PageServer final : public QObject {
    Q_OBJECT
public:
    explicit PageServer(QByteArray html);
    QString url() const;

private:
    QTcpServer server_;
    QByteArray html_;
};

} // namespace vorlinex::test
