#include "support/avi_probe.h"
#include "support/file_size_limit.h"
#include "support/test_frames.h"
#include "support/translated_texts.h"
#include "video/avi_writer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstring>

namespace vorlinex {
namespace {

using test::AviStream;
using test::decodeAvi;
using test::probeAvi;
using test::psnr;
using test::testFrame;

// A little-endian number in the file's bytes; 0 past their end.
template <typename T>
T numberAt(const QByteArray &bytes, qsizetype at)
{
    T value = 0;
    if (at >= 0 && at + qsizetype(sizeof(T)) <= bytes.size())
        std::memcpy(&value, bytes.constData() + at, sizeof(T));
    return value;
}

class AviWriterTest : public ::testing::Test {
protected:
    QString file(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Writes the frames with the code; the writer's view of the result.
    struct Written {
        QString code;
        std::vector<QImage> sent;
    };
    Written write(const QString &path, const QString &code, int framesPerSecond, QSize size, int count,
                  const CompressorOptions &options = {})
    {
        AviWriter writer;
        Written written;
        EXPECT_EQ(writer.open(path, framesPerSecond, code, options), std::nullopt);
        for (int i = 0; i < count; ++i) {
            written.sent.push_back(testFrame(size, i));
            EXPECT_EQ(writer.append(written.sent.back()), std::nullopt);
        }
        written.code = writer.writtenCode();
        EXPECT_EQ(writer.frameCount(), count);
        EXPECT_EQ(writer.close(), std::nullopt);
        return written;
    }

    QTemporaryDir dir_;
};

struct CodecCase {
    const char *name;
    const char *code;
    const char *ffmpegCodec;
    const char *tag;
    // The least PSNR of a decoded frame against the one sent; infinite for exact.
    double minimumPsnr;
};

class AviCodecTest : public AviWriterTest, public ::testing::WithParamInterface<CodecCase> {};

TEST_P(AviCodecTest, WritesEveryFrameAsAKeyFrameThroughItsEncoder)
{
    const CodecCase &c = GetParam();
    const QString path = file("clip.avi");
    const QSize size(160, 120);
    const Written written = write(path, QString::fromLatin1(c.code), 5, size, 6);
    EXPECT_EQ(written.code, QString::fromLatin1(c.code));

    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->codec, QString::fromLatin1(c.ffmpegCodec));
    EXPECT_EQ(stream->tag, QString::fromLatin1(c.tag));
    EXPECT_EQ(QSize(stream->width, stream->height), size);
    EXPECT_EQ(stream->frameRate, QStringLiteral("5/1"));
    EXPECT_EQ(stream->packets, 6);
    EXPECT_EQ(stream->keyPackets, 6);

    const std::vector<QImage> decoded = decodeAvi(path);
    ASSERT_EQ(decoded.size(), written.sent.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (std::isinf(c.minimumPsnr))
            EXPECT_EQ(decoded[i], written.sent[i]) << "frame " << i;
        else
            EXPECT_GE(psnr(decoded[i], written.sent[i]), c.minimumPsnr) << "frame " << i;
    }
}

// A frame shown for several frame times is written once; players repeat it.
TEST_P(AviCodecTest, FramesHeldUntilTheirNextPositionPlayForTheirFrameTimes)
{
    const CodecCase &c = GetParam();
    const QString path = file("held.avi");
    const QSize size(160, 120);
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 5, QString::fromLatin1(c.code)), std::nullopt);
    struct Placed {
        qint64 asked;
        qint64 frameCountAfter;
    };
    const Placed placed[] = {
        {2, 1},  // the first frame opens the file wherever it is asked for
        {3, 4},  // held twice
        {2, 5},  // a position already past goes to the next free one
        {9, 10}, // held four times
    };
    std::vector<QImage> sent;
    for (const Placed &p : placed) {
        sent.push_back(testFrame(size, int(sent.size())));
        ASSERT_EQ(writer.append(sent.back(), p.asked), std::nullopt);
        EXPECT_EQ(writer.frameCount(), p.frameCountAfter) << "asked for " << p.asked;
    }
    ASSERT_EQ(writer.close(), std::nullopt);

    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packetTimes, (std::vector<qint64>{0, 3, 4, 9})) << "each frame written once, where it begins";
    EXPECT_DOUBLE_EQ(stream->duration, 2.0) << "10 frame times at 5 per second";
    const std::vector<QImage> decoded = decodeAvi(path);
    ASSERT_EQ(decoded.size(), sent.size());
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (std::isinf(c.minimumPsnr))
            EXPECT_EQ(decoded[i], sent[i]) << "frame " << i;
        else
            EXPECT_GE(psnr(decoded[i], sent[i]), c.minimumPsnr) << "frame " << i;
    }
}

constexpr double kExact = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(Codes, AviCodecTest,
                         ::testing::Values(CodecCase{"Uncompressed", "DIB ", "rawvideo", "[0][0][0][0]", kExact},
                                           CodecCase{"Cinepak", "cvid", "cinepak", "cvid", 24.0},
                                           CodecCase{"Divx", "divx", "mpeg4", "DIVX", 30.0},
                                           CodecCase{"Ffdshow", "ffds", "mpeg4", "FFDS", 30.0},
                                           CodecCase{"Xvid", "xvid", "mpeg4", "XVID", 30.0},
                                           CodecCase{"MsMpeg4V2", "mp42", "msmpeg4v2", "MP42", 30.0},
                                           CodecCase{"MsVideo1", "msvc", "msvideo1", "MSVC", 24.0},
                                           // Only the halved colour resolution of 4:2:0 is lost.
                                           CodecCase{"Yv12", "yv12", "rawvideo", "YV12", 30.0}),
                         [](const auto &info) { return std::string(info.param.name); });

class AviQualityTest : public AviWriterTest, public ::testing::WithParamInterface<const char *> {};

// The compressor's quality reaches its encoder: the finest scale gives the
// larger file and the truer pictures, the coarsest the smaller file.
TEST_P(AviQualityTest, FinerQualityGivesLargerFileAndTruerFrames)
{
    const QString code = QString::fromLatin1(GetParam());
    struct Result {
        qint64 bytes;
        double leastPsnr;
    };
    const auto record = [&](const char *name, int quality) {
        const QString path = file(name);
        const Written written = write(path, code, 5, QSize(160, 120), 4, CompressorOptions{quality});
        const std::vector<QImage> decoded = decodeAvi(path);
        EXPECT_EQ(decoded.size(), written.sent.size());
        Result result{QFileInfo(path).size(), std::numeric_limits<double>::infinity()};
        for (size_t i = 0; i < decoded.size() && i < written.sent.size(); ++i)
            result.leastPsnr = std::min(result.leastPsnr, psnr(decoded[i], written.sent[i]));
        return result;
    };
    const Result finest = record("finest.avi", kBestCompressorQuality);
    const Result usual = record("usual.avi", kDefaultCompressorQuality);
    const Result coarsest = record("coarsest.avi", kLowestCompressorQuality);
    EXPECT_GT(finest.bytes, usual.bytes);
    EXPECT_GT(usual.bytes, coarsest.bytes);
    EXPECT_GT(finest.leastPsnr, usual.leastPsnr);
    EXPECT_GT(usual.leastPsnr, coarsest.leastPsnr + 3.0);
}

INSTANTIATE_TEST_SUITE_P(Codes, AviQualityTest, ::testing::Values("divx", "ffds", "xvid", "mp42"));

struct FallbackCase {
    const char *name;
    const char *code;
    QSize size;
};

class AviFallbackTest : public AviWriterTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(AviFallbackTest, WritesUncompressedFrames)
{
    const QString path = file("fallback.avi");
    const Written written = write(path, QString::fromLatin1(GetParam().code), 10, GetParam().size, 3);
    EXPECT_EQ(written.code, QStringLiteral("DIB "));
    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->codec, QStringLiteral("rawvideo"));
    EXPECT_EQ(stream->packets, 3);
    const std::vector<QImage> decoded = decodeAvi(path);
    ASSERT_EQ(decoded.size(), 3u);
    EXPECT_EQ(decoded[2], written.sent[2]);
}

INSTANTIATE_TEST_SUITE_P(Codes, AviFallbackTest,
                         ::testing::Values(FallbackCase{"MsMpeg4V1WithoutEncoder", "mpg4", QSize(64, 48)},
                                           FallbackCase{"IndeoWithoutEncoder", "iv50", QSize(64, 48)},
                                           FallbackCase{"UnknownCode", "abcd", QSize(64, 48)},
                                           FallbackCase{"EmptyCode", "", QSize(64, 48)},
                                           // The Microsoft Video 1 encoder takes only multiples of 4.
                                           FallbackCase{"SizeTheEncoderRefuses", "msvc", QSize(66, 50)}),
                         [](const auto &info) { return std::string(info.param.name); });

// Players take a positive bitmap height as bottom-up rows; the decoded
// frames above prove the rows are stored that way round.
TEST_F(AviWriterTest, UncompressedBitmapDeclaresBottomUpRows)
{
    const QString path = file("dib.avi");
    write(path, QStringLiteral("DIB "), 10, QSize(32, 24), 1);
    QFile avi(path);
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    const QByteArray bytes = avi.readAll();
    const qsizetype strf = bytes.indexOf("strf");
    ASSERT_GE(strf, 0);
    // Chunk id, chunk size, then the bitmap header: size, width, height, planes, bit count.
    EXPECT_EQ(numberAt<qint32>(bytes, strf + 12), 32);
    EXPECT_EQ(numberAt<qint32>(bytes, strf + 16), 24);
    EXPECT_EQ(numberAt<quint16>(bytes, strf + 22), 24);
}

TEST_F(AviWriterTest, ScalesLaterFramesToTheFirstFramesSize)
{
    const QString path = file("sizes.avi");
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 10, QStringLiteral("DIB ")), std::nullopt);
    ASSERT_EQ(writer.append(testFrame(QSize(80, 60), 0)), std::nullopt);
    // Another size and another format: both are made to fit.
    ASSERT_EQ(writer.append(testFrame(QSize(160, 120), 1).convertToFormat(QImage::Format_RGB32)), std::nullopt);
    EXPECT_EQ(writer.frameSize(), QSize(80, 60));
    ASSERT_EQ(writer.close(), std::nullopt);
    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(QSize(stream->width, stream->height), QSize(80, 60));
    EXPECT_EQ(stream->packets, 2);
    const std::vector<QImage> decoded = decodeAvi(path);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_GE(psnr(decoded[1], testFrame(QSize(160, 120), 1).scaled(80, 60)), 20.0);
}

TEST_F(AviWriterTest, ReplacesAnExistingFile)
{
    const QString path = file("again.avi");
    write(path, QStringLiteral("DIB "), 10, QSize(32, 24), 4);
    write(path, QStringLiteral("DIB "), 10, QSize(32, 24), 1);
    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packets, 1);
}

// FFmpeg's muxer refuses a gap of more than 60000 frame times, and then
// every frame after it: the writer holds a frame that long at most.
TEST_F(AviWriterTest, AFrameIsHeldFor60000FrameTimesAtMost)
{
    const QString path = file("long.avi");
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 25, QStringLiteral("DIB ")), std::nullopt);
    ASSERT_EQ(writer.append(testFrame(QSize(32, 24), 0), 0), std::nullopt);
    ASSERT_EQ(writer.append(testFrame(QSize(32, 24), 1), 100000), std::nullopt);
    EXPECT_EQ(writer.frameCount(), 60002);
    ASSERT_EQ(writer.append(testFrame(QSize(32, 24), 2)), std::nullopt) << "frames after it are written";
    ASSERT_EQ(writer.close(), std::nullopt);
    const std::optional<AviStream> stream = probeAvi(path);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->packetTimes, (std::vector<qint64>{0, 60001, 60002}));
}

TEST_F(AviWriterTest, FileThatCannotBeCreatedIsReportedWithItsPath)
{
    AviWriter writer;
    const QString path = file("missing-folder/clip.avi");
    const std::optional<TranslatedText> error = writer.open(path, 10, QStringLiteral("DIB "));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->german.startsWith(QStringLiteral("Video \"%1\": Datei lässt sich nicht anlegen (").arg(path)))
        << error->german.toStdString();
    EXPECT_FALSE(writer.isOpen());
    {
        // The English interface shows it in English; the log keeps the German.
        const test::EnglishCatalogue english;
        const std::optional<TranslatedText> inEnglish = writer.open(path, 10, QStringLiteral("DIB "));
        ASSERT_TRUE(inEnglish);
        EXPECT_TRUE(inEnglish->shown.startsWith(QStringLiteral("Video \"%1\": the file cannot be created (").arg(path)))
            << inEnglish->shown.toStdString();
        EXPECT_EQ(inEnglish->german, error->german);
    }
    // Nothing open: appending and closing do nothing.
    EXPECT_EQ(writer.append(testFrame(QSize(32, 24), 0)), std::nullopt);
    EXPECT_EQ(writer.close(), std::nullopt);
}

// The file is created, but the disk is full before the first frame is out
// (a frame of this size passes the write buffer at once).
TEST_F(AviWriterTest, FullDiskFailsEveryFrame)
{
    const QString path = file("full.avi");
    AviWriter writer;
    const test::FileSizeLimit limit(1024);
    ASSERT_EQ(writer.open(path, 10, QStringLiteral("DIB ")), std::nullopt);
    for (int i = 0; i < 3; ++i) {
        const std::optional<TranslatedText> error = writer.append(testFrame(QSize(640, 480), i));
        ASSERT_TRUE(error) << "frame " << i;
        EXPECT_TRUE(error->german.contains(QStringLiteral("full.avi"))) << error->german.toStdString();
    }
    EXPECT_EQ(writer.frameCount(), 0);
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.isOpen());
}

TEST_F(AviWriterTest, RefusesAFrameRateBelowOne)
{
    AviWriter writer;
    EXPECT_TRUE(writer.open(file("rate.avi"), 0, QStringLiteral("DIB ")));
    EXPECT_FALSE(writer.isOpen());
}

TEST_F(AviWriterTest, FileClosedBeforeItsFirstFrameStaysEmpty)
{
    const QString path = file("empty.avi");
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 1, QStringLiteral("DIB ")), std::nullopt);
    ASSERT_EQ(writer.close(), std::nullopt);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(QFileInfo(path).size(), 0);
}

// A process killed while recording leaves the file as it was at the last
// flush: no index, no frame count in the header. FFmpeg still reads it.
TEST_F(AviWriterTest, FileCutShortAfterAFlushIsReadable)
{
    const QString path = file("cut.avi");
    const QString copy = file("cut-copy.avi");
    AviWriter writer;
    ASSERT_EQ(writer.open(path, 10, QStringLiteral("mp42")), std::nullopt);
    std::vector<QImage> sent;
    for (int i = 0; i < 5; ++i) {
        sent.push_back(testFrame(QSize(160, 120), i));
        ASSERT_EQ(writer.append(sent.back()), std::nullopt);
    }
    ASSERT_EQ(writer.flush(), std::nullopt);
    ASSERT_TRUE(QFile::copy(path, copy));
    const std::vector<QImage> decoded = decodeAvi(copy);
    ASSERT_EQ(decoded.size(), sent.size());
    EXPECT_GE(psnr(decoded.back(), sent.back()), 30.0);
}

// FFmpeg's AVI muxer continues a file past 1 GiB in a further RIFF 'AVIX'
// list with OpenDML indexes, but only where it reserved room for the OpenDML
// header and the stream's master index at the start, which it does for
// seekable files alone. A 1 GiB file takes long to write here: check the
// reservation that the later switch depends on.
TEST_F(AviWriterTest, ReservesRoomForTheOpenDmlIndex)
{
    const QString path = file("odml.avi");
    write(path, QStringLiteral("DIB "), 10, QSize(32, 24), 2);
    QFile avi(path);
    ASSERT_TRUE(avi.open(QIODevice::ReadOnly));
    const QByteArray bytes = avi.readAll();
    // A placeholder of 260 bytes: the list type, the OpenDML header's id and its 248 bytes.
    EXPECT_GE(bytes.indexOf(QByteArray("JUNK\x04\x01\x00\x00odmldmlh", 16)), 0) << "no room for the OpenDML header";
    // The master index's room follows the stream format inside the stream list.
    const qsizetype strf = bytes.indexOf("strf");
    ASSERT_GE(strf, 0);
    const qsizetype next = strf + 8 + numberAt<quint32>(bytes, strf + 4);
    EXPECT_EQ(bytes.mid(next, 4), QByteArray("JUNK"));
    // The index header and at least a few entries of 16 bytes.
    EXPECT_GE(numberAt<quint32>(bytes, next + 4), 24u + 16u * 16u);
    EXPECT_LT(next, bytes.indexOf("movi"));
}

} // namespace
} // namespace vorlinex
