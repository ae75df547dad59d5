#pragma once

// SIGTERM and SIGINT, as a service manager or a terminal sends them, become
// one ordinary event on the event loop, so that the station closes in order.

#include <QObject>

class QSocketNotifier;

namespace vorlinex {

class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace vorlinex
