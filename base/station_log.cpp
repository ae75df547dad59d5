/*
 * Writes time-stamped lines to a sink and folds repeated errors and warnings into a count. The
 * first occurrence is written at once and remembered in recent_; equal ones within kRepeatWindow
 * are only counted, and the count is written once the window has closed or on flush. Windows are
 * checked when something is logged or flushed, not by a timer. The public calls take the mutex,
 * and the private helpers rely on it being held.
 */
#include "base/station_log.h"

#include <algorithm>
#include <cstdio>

namespace vorlinex {

namespace {

QString oneLine(const QString &text)
{
    QString line = text;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    // The pair goes first, so that a CRLF becomes one blank and not two.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return line;
}

} // namespace

StationLog::Sink StationLog::standardErrorSink()
{
    return [](const QByteArray &line) {
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
        std::fflush(stderr);
    };
}

StationLog::StationLog(Sink sink, std::unique_ptr<Clock> clock) : sink_(std::move(sink)), clock_(std::move(clock))
{
}

StationLog::~StationLog()
{
    // Counts still waiting would otherwise be lost with the object.
    flush();
}

void StationLog::error(const QString &text)
{
    write(Level::Error, text);
}

void StationLog::warning(const QString &text)
{
    write(Level::Warning, text);
}

void StationLog::info(const QString &text)
{
    write(Level::Info, text);
}

void StationLog::flush()
{
    const std::lock_guard lock(mutex_);
    closeWindows(clock_->now());
    // The entries stay in recent_ with their count back at 0, so a repeat soon after a flush is
    // still counted rather than written in full.
    std::vector<Recent *> all;
    for (Recent &message : recent_)
        all.push_back(&message);
    writeRepeats(std::move(all));
}

void StationLog::write(Level level, const QString &text)
{
    const QString line = oneLine(text);
    const std::lock_guard lock(mutex_);
    const QDateTime now = clock_->now();
    closeWindows(now);
    if (level != Level::Info) {
        const auto seen = std::find_if(recent_.begin(), recent_.end(), [&](const Recent &message) {
            return message.level == level && message.text == line;
        });
        if (seen != recent_.end()) {
            ++seen->repeats;
            // Each repeat starts the window anew, so a message that keeps coming is held back
            // until it pauses for longer than kRepeatWindow. Three equal errors give one full line
            // and later one with the count 2.
            seen->lastSeen = now;
            return;
        }
        recent_.push_back(Recent{level, line, now});
    }
    writeLine(now, level, line);
}

void StationLog::closeWindows(const QDateTime &now)
{
    constexpr qint64 windowMs = std::chrono::milliseconds(kRepeatWindow).count();
    const auto closed = [&now](const Recent &message) {
        const qint64 sinceMs = message.lastSeen.msecsTo(now);
        // A clock set back closes the window as well: no count waits for the
        // clock to catch up.
        return sinceMs < 0 || sinceMs > windowMs;
    };
    std::vector<Recent *> ended;
    for (Recent &message : recent_)
        if (closed(message))
            ended.push_back(&message);
    if (ended.empty())
        return;
    // The pointers lead into recent_, so the counts must be written before erase_if moves or
    // removes entries.
    writeRepeats(std::move(ended));
    std::erase_if(recent_, closed);
}

void StationLog::writeRepeats(std::vector<Recent *> messages)
{
    // Oldest first, since each line is stamped with the time its message was last seen, not the
    // time of writing.
    std::stable_sort(messages.begin(), messages.end(),
                     [](const Recent *a, const Recent *b) { return a->lastSeen < b->lastSeen; });
    for (Recent *message : messages) {
        if (message->repeats == 0)
            continue;
        writeLine(message->lastSeen, message->level,
                  message->text + QStringLiteral(" (%1-mal wiederholt)").arg(message->repeats));
        message->repeats = 0;
    }
}

QString StationLog::levelName(Level level)
{
    switch (level) {
    case Level::Error: return QStringLiteral("Fehler");
    case Level::Warning: return QStringLiteral("Warnung");
    case Level::Info: break;
    }
    return QStringLiteral("Info");
}

void StationLog::writeLine(const QDateTime &at, Level level, const QString &text)
{
    const QString line = at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")) + levelName(level)
        + QStringLiteral(": ") + text + QLatin1Char('\n');
    sink_(line.toUtf8());
}

// Built on first use, which C++ makes thread-safe, and destroyed at normal program exit, when the
// destructor writes the last counts.
StationLog &stationLog()
{
    static StationLog log;
    return log;
}

} // namespace vorlinex
