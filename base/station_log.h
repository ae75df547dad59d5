#pragma once

// The station's log: one line per message on standard error, where a service
// manager's journal collects it. An error or warning that comes again and
// again (every capture tick, for hours) is written once and then counted; the
// count is written when a different message comes or on flush().

#include "base/clock.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace vorlinex {

class StationLog {
public:
    // Receives each finished line, ending in "\n".
    using Sink = std::function<void(const QByteArray &line)>;

    static Sink standardErrorSink();

    explicit StationLog(Sink sink = standardErrorSink(),
                        std::unique_ptr<Clock> clock = std::make_unique<SystemClock>());
    // Writes a pending repeat count.
    ~StationLog();
    StationLog(const StationLog &) = delete;
    StationLog &operator=(const StationLog &) = delete;

    // "YYYY-MM-DD HH:MM:SS.mmm <level>: <text>"; line breaks in the text
    // become spaces so that one message stays one journal entry.
    void error(const QString &text);
    void warning(const QString &text);
    void info(const QString &text);

    // Writes the count of repeats of the last error or warning, if any:
    // the time of the last repeat, the message and "(N-mal wiederholt)".
    void flush();

private:
    enum class Level { Error, Warning, Info };

    static QString levelName(Level level);
    void write(Level level, const QString &text);
    void writeLine(const QDateTime &at, Level level, const QString &text);
    void writePendingRepeats();

    std::mutex mutex_;
    Sink sink_;
    std::unique_ptr<Clock> clock_;

    // The message written last, and how often it came again since (errors
    // and warnings only: progress messages are always written).
    Level lastLevel_ = Level::Info;
    QString lastText_;
    qint64 repeats_ = 0;
    QDateTime lastRepeatAt_;
};

// The process-wide log on standard error.
StationLog &stationLog();

} // namespace vorlinex
