#pragma once

// What a service manager is told about the station: ready (with the station
// folder), alive, and stopping. The heartbeat runs on the user-interface
// thread, so a station whose event loop hangs stops beating and is restarted.
// Outside a service manager (no NOTIFY_SOCKET) nothing is sent.

#include <QObject>
#include <QString>
#include <QTimer>

namespace vorlinex {

class ServiceNotifier final : public QObject {
    Q_OBJECT
public:
    explicit ServiceNotifier(QObject *parent = nullptr);

    // The first activation has ended: the station is at work.
    void ready(const QString &stationFolder);
    // The orderly close has begun; said once however often it is asked.
    void stopping();

private:
    QTimer heartbeat_;
    bool stopping_ = false;
};

} // namespace vorlinex
