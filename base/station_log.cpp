#include "base/station_log.h"

#include <cstdio>

namespace vorlinex {

namespace {

QString oneLine(const QString &text)
{
    QString line = text;
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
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
    writePendingRepeats();
}

void StationLog::write(Level level, const QString &text)
{
    const QString line = oneLine(text);
    const std::lock_guard lock(mutex_);
    const QDateTime now = clock_->now();
    if (level != Level::Info && level == lastLevel_ && line == lastText_) {
        ++repeats_;
        lastRepeatAt_ = now;
        return;
    }
    writePendingRepeats();
    writeLine(now, level, line);
    lastLevel_ = level;
    lastText_ = line;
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

void StationLog::writePendingRepeats()
{
    if (repeats_ == 0)
        return;
    writeLine(lastRepeatAt_, lastLevel_, lastText_ + QStringLiteral(" (%1-mal wiederholt)").arg(repeats_));
    repeats_ = 0;
}

StationLog &stationLog()
{
    static StationLog log;
    return log;
}

} // namespace vorlinex
