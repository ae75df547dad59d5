#include "base/station_log.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vorlinex {
namespace {

class StationLogTest : public ::testing::Test {
protected:
    StationLogTest()
    {
        auto owned = std::make_unique<test::TestClock>(QDateTime(QDate(2011, 3, 13), QTime(12, 32, 8, 45)));
        clock_ = owned.get();
        log_ = std::make_unique<StationLog>([this](const QByteArray &line) { lines_ << line; }, std::move(owned));
    }

    void at(int second) { clock_->setTime(QTime(12, 0, second)); }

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
    EXPECT_EQ(lines_[1],
              QByteArray("2011-03-13 12:32:08.045 Warnung: Zeitlimit pr\xC3\xBC"
                         "fen\n"));
    EXPECT_EQ(lines_[2], QByteArray("2011-03-13 12:32:08.045 Fehler: FTP-Verbindung fehlgeschlagen\n"));
}

TEST_F(StationLogTest, MultiLineTextStaysOneLine)
{
    log_->error(QStringLiteral("550 Datei fehlt\r\nzweite Zeile\ndritte\r\n"));
    ASSERT_EQ(lines_.size(), 1);
    EXPECT_TRUE(lines_[0].endsWith("Fehler: 550 Datei fehlt zweite Zeile dritte\n")) << lines_[0].constData();
}

TEST_F(StationLogTest, RepeatedProblemIsCountedUntilADifferentMessage)
{
    for (int second = 1; second <= 5; ++second) {
        at(second);
        log_->error(QStringLiteral("Server antwortet nicht"));
    }
    at(6);
    log_->warning(QStringLiteral("Zeitlimit"));

    const QList<QByteArray> expected{
        "2011-03-13 12:00:01.000 Fehler: Server antwortet nicht\n",
        // Stamped with the last repeat: when the trouble was last seen.
        "2011-03-13 12:00:05.000 Fehler: Server antwortet nicht (4-mal wiederholt)\n",
        "2011-03-13 12:00:06.000 Warnung: Zeitlimit\n",
    };
    EXPECT_EQ(lines_, expected);
}

TEST_F(StationLogTest, FlushWritesThePendingCountOnce)
{
    log_->warning(QStringLiteral("kein Bild"));
    log_->flush();
    EXPECT_EQ(lines_.size(), 1) << "nothing repeated, nothing to count";

    log_->warning(QStringLiteral("kein Bild"));
    log_->warning(QStringLiteral("kein Bild"));
    log_->flush();
    log_->flush();
    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[1].endsWith("Warnung: kein Bild (2-mal wiederholt)\n")) << lines_[1].constData();

    // Repeats after a flush are counted afresh.
    log_->warning(QStringLiteral("kein Bild"));
    log_->flush();
    ASSERT_EQ(lines_.size(), 3);
    EXPECT_TRUE(lines_[2].endsWith("Warnung: kein Bild (1-mal wiederholt)\n")) << lines_[2].constData();
}

TEST_F(StationLogTest, PendingCountIsWrittenWhenTheLogEnds)
{
    log_->error(QStringLiteral("Platte voll"));
    log_->error(QStringLiteral("Platte voll"));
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
    log_->error(text + '!');                       // an info in between ends the run
    log_->flush();
    ASSERT_EQ(lines_.size(), 6);
    for (const QByteArray &line : lines_)
        EXPECT_FALSE(line.contains("wiederholt")) << line.constData();
}

TEST_F(StationLogTest, ThreadsWriteWholeLinesAndLoseNoRepeat)
{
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
    log_->flush();

    ASSERT_EQ(lines_.size(), 2);
    EXPECT_TRUE(lines_[0].endsWith("Fehler: Kamera nicht erreichbar\n"));
    EXPECT_TRUE(lines_[1].endsWith(QByteArray("Fehler: Kamera nicht erreichbar (")
                                   + QByteArray::number(kThreads * kPerThread - 1) + "-mal wiederholt)\n"))
        << lines_[1].constData();
}

} // namespace
} // namespace vorlinex
