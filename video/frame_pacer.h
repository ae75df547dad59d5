#pragma once

// Puts frames that come at their source's pace on the fixed frame times of a
// file, so that the file plays as long as the recording took: each frame goes
// to the frame time nearest its arrival, the frame times a slow source leaves
// empty show the frame before again, and a frame of a fast source whose frame
// time already has one is left out.

#include <QDateTime>

#include <chrono>
#include <optional>

namespace vorlinex {

class FramePacer {
public:
    // A longer wait for the next frame is a break (a source that stopped, a
    // clock set forward), not a slow source: the frame after it follows the
    // last one directly, instead of a still picture that long.
    static constexpr std::chrono::seconds kLongestHold{60};

    explicit FramePacer(int framesPerSecond = 1);

    // The position in the file, in frame times from its start, of a frame
    // that arrives at `at`; nothing when that frame time has its frame already.
    std::optional<qint64> place(const QDateTime &at);

    // The time until the next frame is not recorded (the recording waits for
    // motion): that frame follows the last one directly.
    void pause() { runStart_ = QDateTime(); }

private:
    int framesPerSecond_;
    // The arrival of the first frame after the start or a pause, and its position.
    QDateTime runStart_;
    qint64 runStartPosition_ = 0;
    QDateTime lastArrival_;
    qint64 nextPosition_ = 0;
};

} // namespace vorlinex
