#pragma once

// The station's log: one line per message on standard error, where a service
// manager's journal collects it. An error or warning that comes again and
// again (every frame of a recording on a full disk, every capture tick) is
// written once and then counted, whatever else is logged in between; its count
// is written once the message has stayed away for kRepeatWindow, or on flush().

#include "base/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlinex {

class StationLog {
public:
    // Receives each finished line, ending in "\n".
    using Sink = std::function<void(const QByteArray &line)>;

    // An error or warning that comes again within this time of its last
    // coming is counted instead of written: long enough to fold a message of
    // every frame or every few seconds, short enough that a problem that
    // comes back after a quiet minute is written again.
    static constexpr std::chrono::seconds kRepeatWindow{60};

    static Sink standardErrorSink();

    explicit StationLog(Sink sink = standardErrorSink(),
                        std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
    // Writes the pending repeat counts.
    ~StationLog();
    StationLog(const StationLog &) = delete;
    StationLog &operator=(const StationLog &) = delete;

    // "YYYY-MM-DD HH:MM:SS.mmm <level>: <text>"; line breaks in the text
    // become spaces so that one message stays one journal entry.
    void error(const QString &text);
    void warning(const QString &text);
    void info(const QString &text);

    // Writes the count of every error and warning repeated since it was
    // written or last counted: the time of the last repeat, the message and
    // "(N-mal wiederholt)", in the order of the last repeats.
    void flush();

private:
    enum class Level { Error, Warning, Info };

    // An error or warning seen within the window, and how often it came
    // again since it was written or counted.
    struct Recent {
        Level level;
        QString text;
        QDateTime lastSeen;
        qint64 repeats = 0;
    };

    static QString levelName(Level level);
    void write(Level level, const QString &text);
    void writeLine(const QDateTime &at, Level level, const QString &text);
    // Writes the counts of the messages whose window has closed at `now`
    // and forgets those messages.
    void closeWindows(const QDateTime &now);
    // Writes the counts of `messages` in the order of their last repeats.
    void writeRepeats(std::vector<Recent *> messages);

    std::mutex mutex_;
    Sink sink_;
    std::unique_ptr<Clock> clock_;
    // Progress messages are always written and never kept here.
    std::vector<Recent> recent_;
};

// The process-wide log on standard error.
StationLog &stationLog();

} // namespace vorlinex
