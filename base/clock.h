#pragma once

// The station's source of the current local date and time. Code that names
// files or tests the time window asks a Clock, so that tests can set the time.

#include <QDateTime>

namespace vorlinex {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

} // namespace vorlinex
