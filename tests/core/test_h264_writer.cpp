// The H.264 recordings in MP4 and Matroska: which names make them, and what
// ffprobe and FFmpeg's decoder read back from the files, finished or cut short.

#include "support/avi_probe.h"
#include "support/test_frames.h"
#include "video/h264_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace vorlinex {
namespace {

using test::AviStream;
using test::decodeAvi;
using test::probeAvi;
using test::psnr;
using test::testFrame;

struct ContainerCase {
    const char *name;
    VideoContainer container;
};

TEST(VideoContainer, FollowsTheEndOfTheNameInAnyLetterCase)
{
    const ContainerCase cases[] = {
        {"clip.mp4", VideoContainer::Mp4},      {"/srv/cam/CLIP.MP4", VideoContainer::Mp4},
        {"clip.Mkv", VideoContainer::Matroska}, {"clip.avi", VideoContainer::Avi},
        {"clip.mp4.avi", VideoContainer::Avi},  {"/srv/cam.mp4/clip", VideoContainer::Avi},
        {"clipmp4", VideoContainer::Avi},       {"", VideoContainer::Avi},
    };
    for (const ContainerCase &c : cases)
        EXPECT_EQ(videoContainer(QString::fromLatin1(c.name)), c.container) << c.name;
}

class H264WriterTest : public ::testing::Test {
protected:
    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir_;
};

struct RecordingCase {
    const char *what;
    const char *file;
    const char *container; // a part of ffprobe's name for it
    const char *code;      // the compressor asked for, which H.264 ignores
    int framesPerSecond;
    QSize size;
    // Where each frame is placed; -1 for the next free frame time.
    std::vector<qint64> positions;
    QSize writtenSize;
    qint64 frameTimes;
    FrameFlow flow = FrameFlow::Sparse;
};

// The file plays at its rate for as many frame times as were written, held
// frames included, each frame time showing the frame placed there or the one
// before.
TEST_F(H264WriterTest, RecordsAConstantRateStreamOfEveryFrameTime)
{
    const QSize size(160, 120);
    const RecordingCase cases[] = {
        {"mp4, frames one after another", "next.mp4", "mp4", "xvid", 5, size, {-1, -1, -1, -1, -1, -1}, size, 6},
        {"mp4 in capitals, frames held", "HELD.MP4", "mp4", "DIB ", 10, size, {0, 1, 5, 6, 17}, size, 18},
        {"matroska, frames held", "held.mkv", "matroska", "mp42", 3, size, {0, 2, 3, 8}, size, 9},
        {"matroska, a position taken", "taken.mkv", "matroska", "cvid", 25, {96, 64}, {0, 4, 2, 2}, {96, 64}, 7},
        {"mp4 of an odd size", "odd.mp4", "mp4", "DIB ", 4, {161, 121}, {-1, -1, -1, -1, -1}, size, 5},
        // Encoded with look-ahead and B-frames: the packets come out of order.
        {"mp4, a steady flow", "steady.mp4", "mp4", "DIB ", 25, size, std::vector<qint64>(60, -1), size, 60,
         FrameFlow::Steady},
        {"matroska, a steady flow with frames held",
         "steady.mkv",
         "matroska",
         "DIB ",
         25,
         size,
         {0, 1, 2, 10, 11, 40, 41, 42},
         size,
         43,
         FrameFlow::Steady},
    };
    for (const RecordingCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(c.file);
        H264Writer writer;
        ASSERT_EQ(writer.open(path, c.framesPerSecond, QString::fromLatin1(c.code), {}, c.flow), std::nullopt);
        // What each frame time is to show.
        std::vector<QImage> expected;
        for (size_t i = 0; i < c.positions.size(); ++i) {
            const QImage frame = testFrame(c.size, int(i));
            const qint64 position = c.positions[i];
            ASSERT_EQ(writer.append(frame, position < 0 ? std::nullopt : std::optional(position)), std::nullopt);
            if (!expected.empty())
                expected.resize(size_t(writer.frameCount()) - 1, expected.back());
            expected.push_back(frame.scaled(c.writtenSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        }
        EXPECT_EQ(writer.frameCount(), c.frameTimes);
        EXPECT_EQ(writer.frameSize(), c.writtenSize);
        ASSERT_EQ(writer.close(), std::nullopt);

        std::optional<AviStream> stream = probeAvi(path);
        ASSERT_TRUE(stream);
        EXPECT_TRUE(stream->container.contains(QLatin1String(c.container))) << qPrintable(stream->container);
        EXPECT_EQ(stream->codec, QStringLiteral("h264"));
        EXPECT_EQ(stream->pixelFormat, QStringLiteral("yuv420p"));
        EXPECT_EQ(QSize(stream->width, stream->height), c.writtenSize);
        EXPECT_EQ(stream->frameRate, QStringLiteral("%1/1").arg(c.framesPerSecond));
        EXPECT_EQ(stream->packets, c.frameTimes);
        EXPECT_NEAR(stream->duration, double(c.frameTimes) / c.framesPerSecond, 1.0 / c.framesPerSecond);
        // A key frame at least once a second, so that a player seeks anywhere quickly.
        ASSERT_FALSE(stream->keyPacketNumbers.empty());
        EXPECT_EQ(stream->keyPacketNumbers.front(), 0);
        stream->keyPacketNumbers.push_back(int(c.frameTimes));
        for (size_t i = 0; i + 1 < stream->keyPacketNumbers.size(); ++i)
            EXPECT_LE(stream->keyPacketNumbers[i + 1] - stream->keyPacketNumbers[i], c.framesPerSecond)
                << "after packet " << stream->keyPacketNumbers[i];

        const std::vector<QImage> decoded = decodeAvi(path);
        ASSERT_EQ(decoded.size(), expected.size());
        for (size_t i = 0; i < decoded.size(); ++i)
            EXPECT_GE(psnr(decoded[i], expected[i]), 30.0) << "frame time " << i;
    }
}

struct CutCase {
    const char *what;
    const char *file;
    FrameFlow flow;
    int framesPerSecond;
    int framesBeforeFlush;
    // The frames the encoder may still hold at the flush.
    int mayHoldBack;
};

// A process killed while recording leaves the file as it was at the last
// flush: an MP4 without its closing index, a Matroska file without its
// duration. FFmpeg reads every frame up to the flush from either, but for
// those a steady flow's encoder still held: less than a second of them.
TEST_F(H264WriterTest, FileCutShortAfterAFlushHoldsTheFramesBeforeIt)
{
    // Fewer frames than a second holds: no key frame has closed a fragment yet.
    const CutCase cases[] = {
        {"mp4 of single pictures", "cut.mp4", FrameFlow::Sparse, 25, 7, 0},
        {"matroska of single pictures", "cut.mkv", FrameFlow::Sparse, 25, 7, 0},
        {"mp4 of a steady flow at a low rate", "slow.mp4", FrameFlow::Steady, 5, 7, 0},
        {"mp4 of a steady flow", "steady.mp4", FrameFlow::Steady, 25, 75, 24},
        {"matroska of a steady flow", "steady.mkv", FrameFlow::Steady, 25, 75, 24},
    };
    for (const CutCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = file(c.file);
        const QString copy = path + QStringLiteral(".copy.") + QFileInfo(path).suffix();
        H264Writer writer;
        ASSERT_EQ(writer.open(path, c.framesPerSecond, QString(), {}, c.flow), std::nullopt);
        std::vector<QImage> sent;
        for (int i = 0; i < c.framesBeforeFlush; ++i) {
            sent.push_back(testFrame(QSize(160, 120), i));
            ASSERT_EQ(writer.append(sent.back()), std::nullopt);
        }
        ASSERT_EQ(writer.flush(), std::nullopt);
        ASSERT_TRUE(QFile::copy(path, copy));
        ASSERT_EQ(writer.append(testFrame(QSize(160, 120), c.framesBeforeFlush)), std::nullopt);
        ASSERT_EQ(writer.close(), std::nullopt);

        const std::optional<AviStream> stream = probeAvi(copy);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->codec, QStringLiteral("h264"));
        const std::vector<QImage> decoded = decodeAvi(copy);
        EXPECT_GE(int(decoded.size()), c.framesBeforeFlush - c.mayHoldBack);
        ASSERT_LE(decoded.size(), sent.size());
        ASSERT_FALSE(decoded.empty());
        EXPECT_GE(psnr(decoded.back(), sent[decoded.size() - 1]), 30.0) << "the frames come in their order";
        EXPECT_EQ(decodeAvi(path).size(), sent.size() + 1) << "the finished file goes on after the flush";
    }
}

// The rate factor of the settings: a lower one keeps more detail in a larger file.
TEST_F(H264WriterTest, RateFactorTradesDetailForSize)
{
    QImage detailed(QSize(160, 120), QImage::Format_RGB888);
    for (int y = 0; y < detailed.height(); ++y)
        for (int x = 0; x < detailed.width(); ++x)
            detailed.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y * 7) % 256, (x ^ y) * 4 % 256));
    struct Written {
        qint64 size;
        double psnr;
    };
    const auto record = [&](int crf) {
        const QString path = file("crf.mp4");
        CompressorOptions options;
        options.crf = crf;
        H264Writer writer;
        EXPECT_EQ(writer.open(path, 5, QString(), options), std::nullopt);
        EXPECT_EQ(writer.append(detailed), std::nullopt);
        EXPECT_EQ(writer.close(), std::nullopt);
        const std::vector<QImage> decoded = decodeAvi(path);
        return Written{QFileInfo(path).size(), decoded.empty() ? 0.0 : psnr(decoded.front(), detailed)};
    };
    const Written fine = record(kBestH264Crf + 5);
    const Written standard = record(kDefaultH264Crf);
    const Written coarse = record(kLowestH264Crf);
    EXPECT_GT(fine.size, standard.size);
    EXPECT_GT(standard.size, coarse.size);
    EXPECT_GT(fine.psnr, standard.psnr);
    EXPECT_GT(standard.psnr, coarse.psnr);
}

TEST_F(H264WriterTest, FileClosedBeforeItsFirstFrameStaysEmpty)
{
    const QString path = file("empty.mkv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older recording");
    old.close();
    H264Writer writer;
    ASSERT_EQ(writer.open(path, 1, QString()), std::nullopt);
    ASSERT_EQ(writer.close(), std::nullopt);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

} // namespace
} // namespace vorlinex
