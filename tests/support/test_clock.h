#pragma once

#include "base/clock.h"

#include <optional>

namespace vorlinex::test {

// A clock the test steers: either stopped at a set time, or the real time
// moved on by an offset, for a wait that the station would run for minutes.
class TestClock final : public Clock {
public:
    TestClock() = default;
    explicit TestClock(QDateTime stoppedAt) : stoppedAt_(std::move(stoppedAt)) {}

    QDateTime now() const override
    {
        return stoppedAt_ ? *stoppedAt_ : QDateTime::currentDateTime().addSecs(offsetSeconds_);
    }
    // Stops the clock at this time of the day of the time it stood at.
    void setTime(const QTime &time) { stoppedAt_->setTime(time); }
    void moveOnBy(qint64 seconds) { offsetSeconds_ = seconds; }

private:
    std::optional<QDateTime> stoppedAt_;
    qint64 offsetSeconds_ = 0;
};

} // namespace vorlinex::test
