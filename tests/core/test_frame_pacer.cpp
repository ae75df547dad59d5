/*
 * Checks how frames arriving at irregular times are put on the evenly spaced frame times of a
 * recording. Each case feeds a new FramePacer its arrivals in order, with pauses in between where
 * listed, and compares the positions returned. The pacer carries state from call to call, so the
 * order matters.
 */
#include "video/frame_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorlinex {
namespace {

constexpr int kPause = -1; // in place of an arrival: the recording pauses there
// Stands for an empty result of place, which no real position can equal.
constexpr qint64 kLeftOut = -1;

TEST(FramePacer, PutsEachFrameOnTheFrameTimeNearestItsArrival)
{
    struct Case {
        const char *what;
        int framesPerSecond;
        std::vector<int> arrivalsMs; // after the first frame
        std::vector<qint64> positions;
    };
    const int longestHoldMs = int(std::chrono::milliseconds(FramePacer::kLongestHold).count());
    // At 10 frames a second the frame times are 100 ms apart: 40 ms is nearest to position 0,
    // which is taken, so that frame is left out, and 80 ms goes to 1. With position 10 given out
    // at 1000 ms, a clock back at 500 ms gives 11, not 5.
    const Case cases[] = {
        {"a fast source: the frame nearest each frame time, the others left out",
         10,
         {0, 40, 80, 120, 160, 200},
         {0, kLeftOut, 1, kLeftOut, 2, kLeftOut}},
        {"a slow source: the frame times between show the frame before", 10, {0, 500, 1000}, {0, 5, 10}},
        {"a source at the file's rate loses nothing to jitter", 25, {0, 41, 79, 122, 158}, {0, 1, 2, 3, 4}},
        {"after a pause the next frame follows the last directly", 10, {0, 100, kPause, 5000, 5100}, {0, 1, 2, 3}},
        {"a wait up to the longest hold is held, a longer one is a break",
         10,
         {0, longestHoldMs, 2 * longestHoldMs + 1, 2 * longestHoldMs + 101},
         {0, longestHoldMs / 100, longestHoldMs / 100 + 1, longestHoldMs / 100 + 2}},
        {"a clock set back starts a new run after the last frame", 10, {0, 1000, 500, 600}, {0, 10, 11, 12}},
    };
    const QDateTime start(QDate(2026, 12, 16), QTime(12, 0));
    for (const Case &c : cases) {
        FramePacer pacer(c.framesPerSecond);
        std::vector<qint64> positions;
        for (const int ms : c.arrivalsMs) {
            if (ms == kPause) {
                pacer.pause();
                continue;
            }
            positions.push_back(pacer.place(start.addMSecs(ms)).value_or(kLeftOut));
        }
        EXPECT_EQ(positions, c.positions) << c.what;
    }
}

} // namespace
} // namespace vorlinex
