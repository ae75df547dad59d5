/*
 * Checks how the log turns messages into stamped lines and folds repeated warnings and errors into
 * a count. The log gets a function that takes each finished line and a clock that the tests set by
 * hand, so expected lines can be compared to the millisecond. The first of a run of equal messages
 * is written at once; the repeats are held back and come out as one line on a flush, at a later
 * message once the window has closed, or when the log ends. The larger cases are written as timed
 * lists that are played into a log of their own.
 */
#include "base/station_log.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace vorlinex {
namespace {

class StationLogTest : public ::testing::Test {
protected:
    StationLogTest()
    {
        // The log takes ownership of the clock, so a plain pointer is kept first to set the time
        // later. It is valid only as long as the log lives.
        auto owned = std::make_unique<test::TestClock>(QDateTime(QDate(2011, 3, 13), QTime(12, 32, 8, 45)));
        clock_ = owned.get();
        log_ = std::make_unique<StationLog>([this](const QByteArray &line) { lines_ << line; }, std::move(owned));
    }

    void at(int second) { clock_->setTime(QTime(12, 0, second)); }

    // Has to be declared above the log. Members are destroyed in reverse order, and the log can
    // still write a pending count into this list while it is being destroyed.
    QList<QByteArray> lines_;
    test::TestClock *clock_ = nullptr;
    std::unique_ptr<StationLog> log_;
};

TEST_F(StationLogTest, WritesStampedLevelledUtf8Lines)
{
    log_->info(QStringLiteral("Capture läuft !"));
    log_->warning(QStringLiteral("Zeitlimit prüfen"));
    log_->error(QStringLiteral("FTP-Verbindung fehlgeschlagen"));
    ASSERT_EQ(lines_.size(), 3);
    EXPECT_EQ(lines_[0], QByteArray("2011-03-13 12:32:08.045 Info: Capture l\xC3\xA4uft !\n"));
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the "fe" of "fen" would be read as part of it.
    EXPECT_EQ(lines_[1],
              QByteArray("2011-03-13 12:32:08.045 Warnung: Zeitlimit pr\xC3\xBC"
                         "fen\n"));
    EXPECT_EQ(lines_[2], QByteArray("2011-03-13 12:32:08.045 Fehler: FTP-Verbindung fehlgeschlagen\n"));
}

TEST_F(StationLogTest, MultiLineTextStaysOneLine)
{
    // A line break inside the text becomes one space, also when it is made of two characters, and
    // a break at the end vanishes. So one message cannot look like several entries.
    log_->error(QStringLiteral("550 Datei fehlt\r\nzweite Zeile\ndritte\r\n"));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].endsWith("Fehler: 550 Datei fehlt zweite Zeile dritte\n")) << lines_[0].constData();
}

// What a log is told, at which time after 12:00:00.
struct Said {
    enum What { Error, Warning, Info, Flush };
    int ms;
    What what;
    // Stays empty for a flush, which has no message.
    const char *text = "";
};

// A message that comes every `everyMs` from `fromMs`, `times` times.
std::vector<Said> every(int fromMs, int everyMs, int times, Said::What what, const char *text)
{
    // The first comes at `fromMs` itself, so the last is at fromMs + (times - 1) * everyMs: 500
    // messages every 40 ms from 0 end at 19960.
    std::vector<Said> said;
    for (int i = 0; i < times; ++i)
        said.push_back({fromMs + i * everyMs, what, text});
    return said;
}

// Joins two lists into one in order of time, so that cases can be put together from separate runs.
// The sort is stable: at equal times the messages of `a` stay ahead of those of `b`.
std::vector<Said> operator+(std::vector<Said> a, const std::vector<Said> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    std::stable_sort(a.begin(), a.end(), [](const Said &x, const Said &y) { return x.ms < y.ms; });
    return a;
}

TEST_F(StationLogTest, RepeatsAreFoldedPerMessageWithinTheWindow)
{
    // Cases place their messages relative to the window, but the expected stamps are written out,
    // so they hold for a window of one minute: 10000 + 60000 + 1 ms is 12:01:10.001.
    const int windowMs = int(std::chrono::milliseconds(StationLog::kRepeatWindow).count());
    const char *const kFrame = "Video \"clip.avi\": Bild lässt sich nicht schreiben (No space left on device)";
    const char *const kFlushFile = "Video \"clip.avi\": Datei lässt sich nicht schreiben (No space left on device)";
    struct Case {
        const char *what;
        std::vector<Said> said;
        QList<QByteArray> expected;
    };
    // Each count leaves out the first message, which has its own line: 500 errors give one line
    // and 499 repeats. The window runs from the latest repeat, not from the first message, so
    // seven messages half a window apart stay one run for three minutes. Once it has closed, the
    // old count is written before the message that found it closed, and it still carries the time
    // of the last repeat.
    const Case cases[] = {
        {"a full disk: two errors by turns with every frame, 25 a second for 20 s",
         every(0, 40, 500, Said::Error, kFrame) + every(1, 40, 500, Said::Error, kFlushFile)
             + std::vector<Said>{{20000, Said::Flush}},
         {
             "2011-03-13 12:00:00.000 Fehler: " + QByteArray(kFrame) + "\n",
             "2011-03-13 12:00:00.001 Fehler: " + QByteArray(kFlushFile) + "\n",
             // Stamped with the last repeat: when the trouble was last seen.
             "2011-03-13 12:00:19.960 Fehler: " + QByteArray(kFrame) + " (499-mal wiederholt)\n",
             "2011-03-13 12:00:19.961 Fehler: " + QByteArray(kFlushFile) + " (499-mal wiederholt)\n",
         }},
        {"progress between the repeats is written and does not end the folding",
         every(0, 2000, 3, Said::Warning, "kein Bild") + every(1000, 2000, 2, Said::Info, "Capture aktiv !")
             + std::vector<Said>{{5000, Said::Flush}},
         {
             "2011-03-13 12:00:00.000 Warnung: kein Bild\n",
             "2011-03-13 12:00:01.000 Info: Capture aktiv !\n",
             "2011-03-13 12:00:03.000 Info: Capture aktiv !\n",
             "2011-03-13 12:00:04.000 Warnung: kein Bild (2-mal wiederholt)\n",
         }},
        {"a message that keeps coming within the window stays folded past it",
         every(0, windowMs / 2, 7, Said::Error, "Server antwortet nicht")
             + std::vector<Said>{{3 * windowMs, Said::Flush}},
         {
             "2011-03-13 12:00:00.000 Fehler: Server antwortet nicht\n",
             "2011-03-13 12:03:00.000 Fehler: Server antwortet nicht (6-mal wiederholt)\n",
         }},
        {"a message back after the window is written again, its earlier count first",
         every(0, 10000, 2, Said::Error, "Server antwortet nicht")
             + std::vector<Said>{{10000 + windowMs + 1, Said::Error, "Server antwortet nicht"}},
         {
             "2011-03-13 12:00:00.000 Fehler: Server antwortet nicht\n",
             "2011-03-13 12:00:10.000 Fehler: Server antwortet nicht (1-mal wiederholt)\n",
             "2011-03-13 12:01:10.001 Fehler: Server antwortet nicht\n",
         }},
        {"the count is written by any later line once the window has closed",
         every(0, 1000, 3, Said::Error, "Server antwortet nicht")
             + std::vector<Said>{{2000 + windowMs + 1, Said::Info, "Capture gestoppt !"}},
         {
             "2011-03-13 12:00:00.000 Fehler: Server antwortet nicht\n",
             "2011-03-13 12:00:02.000 Fehler: Server antwortet nicht (2-mal wiederholt)\n",
             "2011-03-13 12:01:02.001 Info: Capture gestoppt !\n",
         }},
        {"counts come in the order of the last repeats",
         std::vector<Said>{{0, Said::Error, "a"},
                           {1000, Said::Warning, "b"},
                           {2000, Said::Warning, "b"},
                           {3000, Said::Error, "a"},
                           {4000, Said::Flush}},
         {
             "2011-03-13 12:00:00.000 Fehler: a\n",
             "2011-03-13 12:00:01.000 Warnung: b\n",
             "2011-03-13 12:00:02.000 Warnung: b (1-mal wiederholt)\n",
             "2011-03-13 12:00:03.000 Fehler: a (1-mal wiederholt)\n",
         }},
        {"a clock set back closes the window: the count is not held back",
         std::vector<Said>{{30000, Said::Error, "a"}, {31000, Said::Error, "a"}, {10000, Said::Error, "a"}},
         {
             "2011-03-13 12:00:30.000 Fehler: a\n",
             "2011-03-13 12:00:31.000 Fehler: a (1-mal wiederholt)\n",
             "2011-03-13 12:00:10.000 Fehler: a\n",
         }},
    };
    for (const Case &c : cases) {
        lines_.clear();
        auto owned = std::make_unique<test::TestClock>(QDateTime(QDate(2011, 3, 13), QTime(12, 0)));
        test::TestClock &clock = *owned;
        // A log for each case, so no pending repeats leak into the next. The comparison comes
        // before this log ends, so a count that should have been written earlier cannot slip in
        // from its destructor.
        StationLog log([this](const QByteArray &line) { lines_ << line; }, std::move(owned));
        for (const Said &said : c.said) {
            // The clock moves before each message and stands still in between, so a stamp is
            // exactly the time given in the case. It may also move backwards, as in the last case.
            clock.setTime(QTime(12, 0).addMSecs(said.ms));
            const QString text = QString::fromUtf8(said.text);
            switch (said.what) {
            case Said::Error: log.error(text); break;
            case Said::Warning: log.warning(text); break;
            case Said::Info: log.info(text); break;
            case Said::Flush: log.flush(); break;
            }
        }
        EXPECT_EQ(lines_, c.expected) << c.what;
    }
}

TEST_F(StationLogTest, FlushWritesThePendingCountOnce)
{
    log_->warning(QStringLiteral("kein Bild"));
    log_->flush();
    EXPECT_EQ(lines_.size(), 1) << "nothing repeated, nothing to count";

    log_->warning(QStringLiteral("kein Bild"));
    log_->warning(QStringLiteral("kein Bild"));
    log_->flush();
    // The second flush finds nothing pending and must not write the count again.
    log_->flush();
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[1].endsWith("Warnung: kein Bild (2-mal wiederholt)\n")) << lines_[1].constData();

    // Repeats after a flush are counted afresh.
    log_->warning(QStringLiteral("kein Bild"));
    // The flush wrote the count but did not end the run: the message after it is still a repeat,
    // so it gets no line of its own and counts from 1.
    log_->flush();
    ASSERT_EQ(lines_.size(), 3);
    EXPECT_TRUE(lines_[2].endsWith("Warnung: kein Bild (1-mal wiederholt)\n")) << lines_[2].constData();
}

TEST_F(StationLogTest, PendingCountIsWrittenWhenTheLogEnds)
{
    log_->error(QStringLiteral("Platte voll"));
    log_->error(QStringLiteral("Platte voll"));
    // Destroys the log without a flush, so the count has to come from its destructor.
    log_.reset();
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[1].endsWith("Fehler: Platte voll (1-mal wiederholt)\n"));
}

TEST_F(StationLogTest, OnlyTheSameLevelAndTextCollapse)
{
    const QString text = QStringLiteral("Verbindung getrennt");
    log_->warning(text);
    log_->error(text);       // other level
    log_->error(text + '!'); // other text
    log_->info(QStringLiteral("Capture aktiv !"));
    log_->info(QStringLiteral("Capture aktiv !")); // progress is never collapsed
    log_->flush();
    // All five messages get a line: the warning, the two errors with different texts, and both
    // equal infos.
    ASSERT_EQ(lines_.size(), 5);
    for (const QByteArray &line : lines_)
        EXPECT_FALSE(line.contains("wiederholt")) << line.constData();
}

TEST_F(StationLogTest, ThreadsWriteWholeLinesAndLoseNoRepeat)
{
    // The four threads log 8000 equal errors, of which one is written and 7999 are counted. The
    // clock stands still, so the window cannot close in between. The function that collects lines
    // takes no lock, so the log itself must let only one thread at a time call it.
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([this] {
            for (int i = 0; i < kPerThread; ++i)
                log_->error(QStringLiteral("Kamera nicht erreichbar"));
        });
    for (std::thread &thread : threads)
        thread.join();
    // Only after the join are all repeats in, so one flush gives the full count.
    log_->flush();

    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[0].endsWith("Fehler: Kamera nicht erreichbar\n"));
    EXPECT_TRUE(lines_[1].endsWith(QByteArray("Fehler: Kamera nicht erreichbar (")
                                   + QByteArray::number(kThreads * kPerThread - 1) + "-mal wiederholt)\n"))
        << lines_[1].constData();
}

} // namespace
} // namespace vorlinex
