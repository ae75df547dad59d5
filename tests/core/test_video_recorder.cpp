#include "support/avi_probe.h"
#include "support/file_size_limit.h"
#include "support/wait_until.h"
#include "video/avi_writer.h"
#include "video/video_recorder.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

namespace vorlinex {
namespace {

using test::decodeAvi;
using test::FileSizeLimit;
using test::probeAvi;
using test::waitUntil;

// A frame that tells its number by its colour.
QImage numberedFrame(QSize size, int number)
{
    QImage frame(size, QImage::Format_RGB888);
    frame.fill(QColor((number * 37) % 256, (number * 91) % 256, 255 - number % 256));
    return frame;
}

// A frame of fine detail, which an encoder cannot make short work of.
QImage noiseFrame(QSize size, int number)
{
    QImage frame(size, QImage::Format_RGB888);
    QRandomGenerator random(quint32(number + 1));
    for (int y = 0; y < size.height(); ++y)
        std::generate_n(frame.scanLine(y), size.width() * 3, [&] { return uchar(random.generate()); });
    return frame;
}

struct Finished {
    QString path;
    qint64 frames;
    qint64 dropped;
};

// The recorder's log lines, which come from its writer thread.
class CapturedLog {
public:
    StationLog &log() { return log_; }
    QStringList lines() const
    {
        const std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    mutable std::mutex mutex_;
    QStringList lines_;
    StationLog log_{[this](const QByteArray &line) {
        const std::lock_guard lock(mutex_);
        lines_ << QString::fromUtf8(line);
    }};
};

// Keeps what the recorder reports.
class RecorderTest : public ::testing::Test {
protected:
    explicit RecorderTest(int queueFrames = 64) : recorder_(queueFrames, log_.log())
    {
        QObject::connect(&recorder_, &VideoRecorder::framesDropping,
                         [this](const QString &path) { dropping_ << path; });
        QObject::connect(&recorder_, &VideoRecorder::writeFailed, [this](const QString &text) { failures_ << text; });
        QObject::connect(&recorder_, &VideoRecorder::fileFinished,
                         [this](const QString &path, qint64 frames, qint64 dropped) {
                             finished_.push_back(Finished{path, frames, dropped});
                         });
    }

    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Waits for the writer thread, then for its reports to arrive.
    void settle(size_t finishedFiles)
    {
        recorder_.waitUntilWritten();
        EXPECT_TRUE(waitUntil([&] { return finished_.size() >= finishedFiles; }, 10000));
    }

    QTemporaryDir dir_;
    CapturedLog log_;
    VideoRecorder recorder_;
    QStringList dropping_;
    QStringList failures_;
    std::vector<Finished> finished_;
};

TEST_F(RecorderTest, WritesTheFramesInTheOrderTheyCame)
{
    const QString path = file("order.avi");
    ASSERT_EQ(recorder_.create(path, 10, QStringLiteral("DIB ")), std::nullopt);
    EXPECT_TRUE(recorder_.isOpen());
    std::vector<QImage> sent;
    for (int i = 0; i < 20; ++i) {
        sent.push_back(numberedFrame(QSize(48, 32), i));
        ASSERT_EQ(recorder_.append(sent.back()), VideoRecorder::Handover::Queued);
    }
    recorder_.close();
    EXPECT_FALSE(recorder_.isOpen());
    EXPECT_EQ(recorder_.append(sent.front()), VideoRecorder::Handover::NotOpen);
    settle(1);
    const std::vector<QImage> decoded = decodeAvi(path);
    ASSERT_EQ(decoded.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(decoded[i], sent[i]) << "frame " << i;
    ASSERT_EQ(finished_.size(), 1u);
    EXPECT_EQ(finished_[0].path, path);
    EXPECT_EQ(finished_[0].frames, 20);
    EXPECT_EQ(finished_[0].dropped, 0);
    EXPECT_TRUE(dropping_.isEmpty());
    EXPECT_TRUE(failures_.isEmpty());
    EXPECT_TRUE(log_.lines().isEmpty()) << log_.lines().join(QString()).toStdString();
}

// A new clip begins while the last one still has frames waiting: each file
// gets its own frames, and the caller never waits for the old one.
TEST_F(RecorderTest, NextFileBeginsWhileTheLastIsStillWritten)
{
    const QString first = file("first.avi");
    const QString second = file("second.avi");
    ASSERT_EQ(recorder_.create(first, 10, QStringLiteral("mp42")), std::nullopt);
    for (int i = 0; i < 6; ++i)
        recorder_.append(numberedFrame(QSize(160, 120), i));
    ASSERT_EQ(recorder_.create(second, 5, QStringLiteral("DIB ")), std::nullopt);
    for (int i = 0; i < 3; ++i)
        recorder_.append(numberedFrame(QSize(64, 48), 100 + i));
    recorder_.close();
    settle(2);
    const auto firstStream = probeAvi(first);
    const auto secondStream = probeAvi(second);
    ASSERT_TRUE(firstStream && secondStream);
    EXPECT_EQ(firstStream->codec, QStringLiteral("msmpeg4v2"));
    EXPECT_EQ(firstStream->packets, 6);
    EXPECT_EQ(secondStream->codec, QStringLiteral("rawvideo"));
    EXPECT_EQ(secondStream->frameRate, QStringLiteral("5/1"));
    const std::vector<QImage> decoded = decodeAvi(second);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[0], numberedFrame(QSize(64, 48), 100));
    ASSERT_EQ(finished_.size(), 2u);
    EXPECT_EQ(finished_[0].path, first);
    EXPECT_EQ(finished_[1].path, second);
}

TEST_F(RecorderTest, FileThatCannotBeCreatedIsReportedAtOnce)
{
    const std::optional<TranslatedText> error =
        recorder_.create(file("no-such-folder/clip.avi"), 10, QStringLiteral("DIB "));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->german.contains(QStringLiteral("no-such-folder")));
    EXPECT_FALSE(recorder_.isOpen());
    EXPECT_EQ(recorder_.append(numberedFrame(QSize(32, 24), 0)), VideoRecorder::Handover::NotOpen);
}

// The writer thread hands the file to the system whenever it runs out of
// frames: a process killed now leaves a file FFmpeg reads to the end, in
// each container.
TEST_F(RecorderTest, FileIsReadableWhileStillOpen)
{
    for (const char *name : {"open.avi", "open.mp4", "open.mkv"}) {
        const QString path = file(name);
        const QString copy = QStringLiteral("%1-copy.%2").arg(path, QFileInfo(path).suffix());
        ASSERT_EQ(recorder_.create(path, 10, QStringLiteral("mp42")), std::nullopt);
        for (int i = 0; i < 7; ++i)
            recorder_.append(numberedFrame(QSize(160, 120), i));
        recorder_.waitUntilWritten();
        ASSERT_TRUE(QFile::copy(path, copy));
        const auto stream = probeAvi(copy);
        ASSERT_TRUE(stream) << name;
        EXPECT_EQ(stream->codec, QString::fromLatin1(QByteArray(name).endsWith(".avi") ? "msmpeg4v2" : "h264"));
        EXPECT_EQ(decodeAvi(copy).size(), 7u) << name;
        recorder_.close();
    }
}

TEST_F(RecorderTest, FailedWriteIsReportedWithTheFilesName)
{
    const QString path = file("full.avi");
    {
        const FileSizeLimit limit(200 * 1024);
        ASSERT_EQ(recorder_.create(path, 10, QStringLiteral("DIB ")), std::nullopt);
        // 57 600 bytes a frame: the fifth and later do not fit.
        for (int i = 0; i < 8; ++i)
            recorder_.append(numberedFrame(QSize(160, 120), i));
        recorder_.close();
        recorder_.waitUntilWritten();
    }
    EXPECT_TRUE(waitUntil([&] { return !failures_.isEmpty() && !finished_.empty(); }, 10000));
    ASSERT_FALSE(failures_.isEmpty());
    EXPECT_TRUE(failures_.first().contains(QStringLiteral("full.avi"))) << failures_.first().toStdString();
}

class SlowEncoderTest : public RecorderTest {
protected:
    SlowEncoderTest() : RecorderTest(2) {}
};

// Cinepak takes tens of milliseconds for one frame; thirty frames handed over
// at once overrun a queue of two.
TEST_F(SlowEncoderTest, DropsCountsAndReportsOncePerFile)
{
    const QString path = file("slow.avi");
    ASSERT_EQ(recorder_.create(path, 25, QStringLiteral("cvid")), std::nullopt);
    int queued = 0, dropped = 0;
    for (int i = 0; i < 30; ++i)
        (recorder_.append(numberedFrame(QSize(320, 240), i)) == VideoRecorder::Handover::Queued ? queued : dropped)++;
    EXPECT_GT(dropped, 0);
    // Reported at the first drop, on the caller's thread, and only then.
    EXPECT_EQ(dropping_, QStringList{path});

    // The next file reports its own first drop.
    const QString next = file("slow-next.avi");
    ASSERT_EQ(recorder_.create(next, 25, QStringLiteral("cvid")), std::nullopt);
    for (int i = 0; i < 30; ++i)
        recorder_.append(numberedFrame(QSize(320, 240), i));
    recorder_.close();
    EXPECT_EQ(dropping_, (QStringList{path, next}));

    settle(2);
    ASSERT_EQ(finished_.size(), 2u);
    EXPECT_EQ(finished_[0].frames, queued);
    EXPECT_EQ(finished_[0].dropped, dropped);
    const auto stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packets, queued);
    EXPECT_EQ(finished_[1].frames + finished_[1].dropped, 30);
}

// How one recording ends: stopped, or with the program.
enum class Ending { Close, Destroy };

// A closed file whose encoder is far behind is finished a few seconds later
// with the frames written so far; the rest are counted in the log.
TEST(VideoRecorder, CloseBehindASlowEncoderWaitsOnlySoLong)
{
    // Cinepak takes most of a second for one such frame, so the queue would
    // keep a close waiting for half a minute or more.
    const QSize size(320, 240);
    constexpr int kQueued = 64;
    std::vector<QImage> frames;
    for (int i = 0; i < 4; ++i)
        frames.push_back(noiseFrame(size, i));

    struct Case {
        const char *what;
        Ending ending;
    };
    const Case cases[] = {
        {"close", Ending::Close},
        {"recorder destroyed", Ending::Destroy},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;

        // One frame's encode on this machine as it is loaded now.
        QElapsedTimer oneFrame;
        {
            AviWriter writer;
            ASSERT_EQ(writer.open(dir.filePath(QStringLiteral("one.avi")), 25, QStringLiteral("cvid")), std::nullopt);
            oneFrame.start();
            ASSERT_EQ(writer.append(frames[0]), std::nullopt);
        }
        const std::chrono::milliseconds frameTime(oneFrame.elapsed());

        const QString path = dir.filePath(QStringLiteral("slow.avi"));
        CapturedLog log;
        std::vector<Finished> finished;
        auto recorder = std::make_unique<VideoRecorder>(kQueued, log.log());
        QObject::connect(recorder.get(), &VideoRecorder::fileFinished,
                         [&](const QString &file, qint64 written, qint64 dropped) {
                             finished.push_back(Finished{file, written, dropped});
                         });
        ASSERT_EQ(recorder->create(path, 25, QStringLiteral("cvid")), std::nullopt);
        for (int i = 0; i < kQueued; ++i)
            ASSERT_EQ(recorder->append(frames[size_t(i) % frames.size()]), VideoRecorder::Handover::Queued);

        QElapsedTimer closing;
        closing.start();
        recorder->close();
        if (c.ending == Ending::Close)
            recorder->waitUntilWritten();
        else
            recorder.reset();
        const std::chrono::milliseconds closeTime(closing.elapsed());

        // The queue had its full time, and after it only the frame being encoded.
        EXPECT_GE(closeTime, VideoRecorder::kCloseWaitLimit);
        EXPECT_LT(closeTime, VideoRecorder::kCloseWaitLimit + 3 * frameTime + std::chrono::seconds(2))
            << "one frame " << frameTime.count() << " ms";

        const QStringList lines = log.lines();
        ASSERT_EQ(lines.size(), 1) << lines.join(QString()).toStdString();
        const QRegularExpressionMatch notWritten =
            QRegularExpression(QStringLiteral("Warnung: Video: Encoder zu langsam, (\\d+) Bilder beim Schließen "
                                              "nicht geschrieben \\((.*)\\)\n$"))
                .match(lines[0]);
        ASSERT_TRUE(notWritten.hasMatch()) << lines[0].toStdString();
        EXPECT_EQ(notWritten.captured(2), path);

        const auto stream = probeAvi(path);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->codec, QStringLiteral("cinepak"));
        EXPECT_GT(stream->packets, 0);
        EXPECT_EQ(stream->headerFrames, stream->packets);
        EXPECT_EQ(stream->packets + notWritten.captured(1).toInt(), kQueued);
        if (c.ending == Ending::Close) {
            ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }, 10000));
            EXPECT_EQ(finished[0].frames, stream->packets);
            EXPECT_EQ(finished[0].dropped, 0);
        }
    }
}

// Frames still waiting when the recorder goes are written, not lost.
TEST(VideoRecorder, WritesWaitingFramesBeforeItEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("end.avi"));
    {
        VideoRecorder recorder(16);
        ASSERT_EQ(recorder.create(path, 10, QStringLiteral("xvid")), std::nullopt);
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(recorder.append(numberedFrame(QSize(160, 120), i)), VideoRecorder::Handover::Queued);
    }
    const auto stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packets, 12);
}

} // namespace
} // namespace vorlinex
