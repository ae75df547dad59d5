/*
 * Writes generated pictures into a temporary folder with writePictureFile or writePictureFileVia,
 * then judges the outcome from three sides: the raw bytes on disk, the pixels that readPictureFile
 * gives back, and the names left in the folder. The helpers share this work: samplePicture makes
 * repeatable input, readBack turns a failed read into a test failure, and folderEntries exposes
 * leftovers. Success is an empty optional; a failure carries a TranslatedText whose german text
 * must stay the same while its shown text follows the active catalogue. Each test owns its
 * TempStation, so no files pass from one test to the next.
 */
#include "image/picture_file.h"
#include "support/file_size_limit.h"
#include "support/temp_station.h"
#include "support/translated_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

using namespace vorlinex;
using vorlinex::test::FileSizeLimit;
using vorlinex::test::TempStation;

namespace {

// Gradients with hard-edged blocks; an odd width gives padded scan lines.
QImage samplePicture(int width = 97, int height = 61)
{
    // At the default width a row holds 3 x 97 = 291 bytes, which QImage pads to 292, so a coder
    // that assumed tightly packed rows would shear the picture.
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < width; ++x) {
            // Multiplying before dividing keeps the integer gradient from collapsing to 0, and the
            // divisor makes the last column exactly 255 (96 x 255 / 96). Width and height must
            // therefore both be at least 2.
            row[3 * x] = uchar(x * 255 / (width - 1));
            row[3 * x + 1] = uchar(y * 255 / (height - 1));
            // Blue switches between 40 and 200 in blocks of 16 pixels: at x = 16, y = 0 the sum is
            // 1, which is odd, so the block gets 200.
            row[3 * x + 2] = ((x / 16 + y / 16) % 2) ? 200 : 40;
        }
    }
    return picture;
}

// Averages over single colour bytes, not pixels, so the result is on the 0 to 255 scale. Both
// pictures must have three bytes per pixel, and b must be at least as large as a, because only a's
// size bounds the loops. An empty a would divide by zero.
double meanAbsoluteDifference(const QImage &a, const QImage &b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < 3 * a.width(); ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / (3.0 * a.width() * a.height());
}

QStringList folderEntries(const QString &folder)
{
    // Hidden and system entries are included so that a leftover temporary file cannot go
    // unnoticed. Sorting by name makes two listings comparable with ==.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QImage readBack(const QString &path)
{
    TranslatedText error;
    const auto picture = readPictureFile(path, &error);
    // This has to be an EXPECT, since the ASSERT macros only work in functions returning void. On
    // failure the caller gets a null picture, so its own size or pixel check fails as well instead
    // of crashing on an empty optional.
    EXPECT_TRUE(picture.has_value()) << error.german.toStdString();
    return picture.value_or(QImage());
}

} // namespace

TEST(PictureFile, LosslessFormatsReadBackExactly)
{
    TempStation station;
    const QImage picture = samplePicture();
    for (const char *name : {"bild.png", "bild.PNG", "bild.bmp", "bild.Bmp", "bild.ppm"}) {
        SCOPED_TRACE(name);
        const QString path = station.file(QString::fromLatin1(name));
        // The quality of 80 is passed here too, yet the comparison below demands exact pixels: for
        // these formats it must not cost any colour accuracy.
        ASSERT_EQ(writePictureFile(picture, path, 80), std::nullopt);
        const QImage back = readBack(path);
        EXPECT_EQ(back.format(), QImage::Format_RGB888);
        EXPECT_EQ(back, picture);
    }
    // The signatures show that the extension really chose the coder; reading back alone would also
    // succeed if all names produced the same format.
    EXPECT_TRUE(station.read(QStringLiteral("bild.png")).startsWith("\x89PNG"));
    EXPECT_TRUE(station.read(QStringLiteral("bild.bmp")).startsWith("BM"));
}

TEST(PictureFile, ScreenGrabLayoutsAreStoredAsTheirColours)
{
    // 32-bit grabs go to the coders without conversion; a red/blue mix-up would show here.
    TempStation station;
    const QImage picture = samplePicture();
    for (QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_BGR888}) {
        SCOPED_TRACE(int(format));
        const QImage grab = picture.convertToFormat(format);
        // The same colours at the same quality must encode to identical JPEG bytes, so the file
        // from the RGB888 picture serves as the reference for the grab. This avoids needing a
        // tolerance for JPEG loss.
        ASSERT_EQ(writePictureFile(picture, station.file(QStringLiteral("a.jpg")), 85), std::nullopt);
        ASSERT_EQ(writePictureFile(grab, station.file(QStringLiteral("b.jpg")), 85), std::nullopt);
        EXPECT_EQ(station.read(QStringLiteral("a.jpg")), station.read(QStringLiteral("b.jpg")));
        ASSERT_EQ(writePictureFile(grab, station.file(QStringLiteral("b.png")), 85), std::nullopt);
        // PNG is lossless, so here the grab can be compared with the original pixels directly,
        // which also covers an error that both JPEG files might share.
        EXPECT_EQ(readBack(station.file(QStringLiteral("b.png"))), picture);
    }
}

TEST(PictureFile, EveryJpegExtensionInAnyCaseWritesJpeg)
{
    TempStation station;
    const QImage picture = samplePicture();
    for (const char *name : {"a.jpg", "b.JPG", "c.jpeg", "d.JpEg", "e.jpe", "f.JPE", "g.jif", "h.Jif"}) {
        SCOPED_TRACE(name);
        const QString path = station.file(QString::fromLatin1(name));
        ASSERT_EQ(writePictureFile(picture, path, 90), std::nullopt);
        // FF D8 FF is the start-of-image marker followed by the first byte of the next marker,
        // which JPEG files begin with whatever their extension.
        EXPECT_TRUE(station.read(QString::fromLatin1(name)).startsWith("\xFF\xD8\xFF"));
        const QImage back = readBack(path);
        // The sizes must match before the difference is taken, because meanAbsoluteDifference
        // reads the second picture by the first one's dimensions.
        ASSERT_EQ(back.size(), picture.size());
        EXPECT_LT(meanAbsoluteDifference(back, picture), 6.0);
    }
}

TEST(PictureFile, HigherJpegQualityGivesLargerAndTruerFiles)
{
    TempStation station;
    const QImage picture = samplePicture(320, 240);
    // The starting values let the first quality pass both comparisons; from then on each step must
    // be strictly larger and strictly closer to the source than the one before.
    qint64 previousSize = 0;
    double previousError = 1e9;
    for (int quality : {5, 40, 75, 100}) {
        SCOPED_TRACE(quality);
        const QString path = station.file(QStringLiteral("q%1.jpg").arg(quality));
        ASSERT_EQ(writePictureFile(picture, path, quality), std::nullopt);
        const qint64 size = QFileInfo(path).size();
        const double error = meanAbsoluteDifference(readBack(path), picture);
        EXPECT_GT(size, previousSize);
        EXPECT_LT(error, previousError);
        previousSize = size;
        previousError = error;
    }
}

TEST(PictureFile, ReplacingKeepsTheOldFileWholeForOpenReaders)
{
    TempStation station;
    const QString path = station.file(QStringLiteral("Vorlix.jpg"));
    ASSERT_EQ(writePictureFile(samplePicture(), path, 80), std::nullopt);
    const QByteArray oldBytes = station.read(QStringLiteral("Vorlix.jpg"));

    // A reader (an HTTP client, say) opened the old picture before the replacement.
    QFile reader(path);
    // The handle is opened before the replacement but read only afterwards. If the writer
    // truncated and refilled the file in place, this reader would see new or partial bytes; a
    // rename leaves the handle on the old content.
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    // Another size and inverted colours make certain that the new file differs from the old one,
    // so the inequality check below cannot fail by coincidence.
    QImage newPicture = samplePicture(200, 150);
    newPicture.invertPixels();
    ASSERT_EQ(writePictureFile(newPicture, path, 80), std::nullopt);

    EXPECT_EQ(reader.readAll(), oldBytes);
    EXPECT_NE(station.read(QStringLiteral("Vorlix.jpg")), oldBytes);
    EXPECT_EQ(readBack(path).size(), QSize(200, 150));
    // Whatever temporary name the write may have used has to be gone once it returns.
    EXPECT_EQ(folderEntries(station.path()), QStringList{QStringLiteral("Vorlix.jpg")});
}

TEST(PictureFile, FailedWritesReportThePathAndLeaveNothingBehind)
{
    struct Case {
        const char *name;
        QString target;
        QString needle;  // part of the message
        QString english; // part of the message the English interface shows
    };
    // These entries are the bystanders: two files that unsupported targets point at, and a folder
    // occupying a picture's name. The listing taken afterwards is the state each failed write must
    // leave.
    TempStation station;
    station.write(QStringLiteral("alt.xyz"), "old bytes");
    station.write(QStringLiteral("alt"), "old bytes");
    ASSERT_TRUE(QDir(station.path()).mkdir(QStringLiteral("ordner.jpg")));
    const QStringList before = folderEntries(station.path());

    // The cases fail at different stages: some targets have no usable format, while others have a
    // valid extension but cannot be created or replaced. The long name has 300 + 4 = 304
    // characters, above the 255 that common file systems allow.
    const Case cases[] = {
        {"missing folder", station.file(QStringLiteral("fehlt/bild.jpg")), QStringLiteral("fehlt/bild.jpg"),
         QStringLiteral("The file \"%1\" could not be written: ").arg(station.file(QStringLiteral("fehlt/bild.jpg")))},
        {"folder in place of the file", station.file(QStringLiteral("ordner.jpg")), QStringLiteral("ordner.jpg"),
         QStringLiteral("could not be written: ")},
        {"unsupported extension", station.file(QStringLiteral("alt.xyz")), QStringLiteral(".xyz"),
         QStringLiteral("the file format \".xyz\" is not supported")},
        {"no extension", station.file(QStringLiteral("alt")), QStringLiteral("ohne Endung"),
         QStringLiteral("the file format \"(no extension)\" is not supported")},
        {"no file name", station.path() + QLatin1Char('/'), station.path(),
         QStringLiteral("the file format \"(no extension)\" is not supported")},
        {"name too long", station.file(QString(300, QLatin1Char('a')) + QStringLiteral(".jpg")),
         QStringLiteral("aaaa.jpg"), QStringLiteral("aaaa.jpg\" could not be written: ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = writePictureFile(samplePicture(), c.target, 80);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->german.contains(c.needle)) << error->german.toStdString();
        EXPECT_EQ(folderEntries(station.path()), before);
        // The English interface shows it in English; the log keeps the German.
        const test::EnglishCatalogue english;
        // The write is repeated because the message is built at the time of the failure. The
        // catalogue lives only until the end of this loop pass, so the next case's first write
        // runs without it again.
        const auto inEnglish = writePictureFile(samplePicture(), c.target, 80);
        ASSERT_TRUE(inEnglish.has_value());
        EXPECT_TRUE(inEnglish->shown.contains(c.english)) << inEnglish->shown.toStdString();
        EXPECT_EQ(inEnglish->german, error->german);
    }
    // A refusal must come before the target is touched, hence the content check: the name listing
    // alone would not notice a file that had been emptied.
    EXPECT_EQ(station.read(QStringLiteral("alt.xyz")), "old bytes");
    EXPECT_EQ(station.read(QStringLiteral("alt")), "old bytes");
    EXPECT_TRUE(QFileInfo(station.file(QStringLiteral("ordner.jpg"))).isDir());
}

TEST(PictureFile, FullDiskKeepsTheOldPicture)
{
    TempStation station;
    const QString path = station.file(QStringLiteral("Vorlix.png"));
    ASSERT_EQ(writePictureFile(samplePicture(), path, 80), std::nullopt);
    const QByteArray oldBytes = station.read(QStringLiteral("Vorlix.png"));

    // Random bytes hardly compress: 300 x 300 x 3 = 270000 bytes stay far above the 4096 byte
    // limit even as PNG, so the write is bound to fail partway. The fixed seed keeps the run
    // repeatable.
    QImage noise(300, 300, QImage::Format_RGB888);
    std::srand(7);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < 3 * noise.width(); ++x)
            noise.scanLine(y)[x] = uchar(std::rand());
    std::optional<TranslatedText> error;
    {
        // The inner block ends the limit before the checks, so that it cannot affect anything the
        // rest of the test does.
        FileSizeLimit fullAfter(4096);
        error = writePictureFile(noise, path, 80);
    }
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->german.contains(QStringLiteral("Vorlix.png"))) << error->german.toStdString();
    EXPECT_EQ(station.read(QStringLiteral("Vorlix.png")), oldBytes);
    EXPECT_EQ(folderEntries(station.path()), QStringList{QStringLiteral("Vorlix.png")});
}

TEST(PictureFile, SwapNameIsRenamedOverThePicture)
{
    TempStation station;
    const QString finalPath = station.file(QStringLiteral("Vorlix.jpg"));
    const QString swapPath = station.file(QStringLiteral("X_Vorlix.jpg"));
    station.write(QStringLiteral("Vorlix.jpg"), "old picture");

    ASSERT_EQ(writePictureFileVia(samplePicture(), swapPath, finalPath, 80), std::nullopt);
    // One remaining entry proves that the swap file was renamed rather than copied; the read below
    // proves that its content is the new picture.
    EXPECT_EQ(folderEntries(station.path()), QStringList{QStringLiteral("Vorlix.jpg")});
    EXPECT_EQ(readBack(finalPath).size(), samplePicture().size());
}

TEST(PictureFile, SwapNameFailures)
{
    TempStation station;
    const QString swapPath = station.file(QStringLiteral("X_Vorlix.jpg"));

    // The swap file cannot be written: the picture keeps its old bytes.
    station.write(QStringLiteral("Vorlix.jpg"), "old picture");
    // The swap path lies in a folder that does not exist, so the failure comes before the final
    // path is involved.
    const auto writeError = writePictureFileVia(samplePicture(), station.file(QStringLiteral("fehlt/X_Vorlix.jpg")),
                                                station.file(QStringLiteral("Vorlix.jpg")), 80);
    ASSERT_TRUE(writeError.has_value());
    EXPECT_EQ(station.read(QStringLiteral("Vorlix.jpg")), "old picture");

    // The rename fails: the new picture stays under the swap name.
    ASSERT_TRUE(QDir(station.path()).mkdir(QStringLiteral("ordner.jpg")));
    // A file cannot be renamed over a folder, so the swap file gets written completely and only
    // the last step fails. The message has to name the swap file, since that is where the finished
    // picture can still be found.
    const auto renameError =
        writePictureFileVia(samplePicture(), swapPath, station.file(QStringLiteral("ordner.jpg")), 80);
    ASSERT_TRUE(renameError.has_value());
    EXPECT_TRUE(renameError->german.contains(QStringLiteral("X_Vorlix.jpg"))) << renameError->german.toStdString();
    EXPECT_EQ(readBack(swapPath).size(), samplePicture().size());
}

TEST(PictureFile, ReadingDecidesByContentAndRejectsBadFiles)
{
    TempStation station;
    ASSERT_EQ(writePictureFile(samplePicture(), station.file(QStringLiteral("echt.png")), 80), std::nullopt);
    station.write(QStringLiteral("png-als.jpg"), station.read(QStringLiteral("echt.png")));
    // Exact equality is only possible if the bytes were decoded as PNG despite the .jpg name.
    EXPECT_EQ(readBack(station.file(QStringLiteral("png-als.jpg"))), samplePicture());

    ASSERT_EQ(writePictureFile(samplePicture(), station.file(QStringLiteral("echt.jpg")), 80), std::nullopt);
    const QByteArray jpeg = station.read(QStringLiteral("echt.jpg"));
    // A start-of-frame claiming 65000 x 65000 pixels must be refused before any allocation.
    QByteArray huge = jpeg;
    // FF C0 starts a baseline frame header: two marker bytes, two length bytes and one precision
    // byte, then height and width with the high byte first. The sizes thus sit at offsets 5 to 8,
    // and FD E8 is 253 x 256 + 232 = 65000. indexOf gives -1 when the marker is absent, which the
    // assertion stops before the writes.
    const qsizetype frame = huge.indexOf("\xFF\xC0");
    ASSERT_GT(frame, 0);
    huge[frame + 5] = char(0xFD), huge[frame + 6] = char(0xE8), huge[frame + 7] = char(0xFD),
                 huge[frame + 8] = char(0xE8);
    station.write(QStringLiteral("riesig.jpg"), huge);
    // Twenty bytes keep the JPEG signature but cannot hold the tables needed to decode pixels, so
    // the content is recognised and then fails.
    station.write(QStringLiteral("kaputt.jpg"), jpeg.left(20));
    station.write(QStringLiteral("text.png"), "kein Bild");

    const struct Case {
        const char *name;
        QString reason;  // of our own, in German; empty where a library's text says it
        QString english; // the same as the English interface shows it
    } cases[] = {
        {"fehlt.jpg", {}, {}},
        {"riesig.jpg", QStringLiteral("Bildgröße 65000 x 65000 wird nicht unterstützt"),
         QStringLiteral("picture size 65000 x 65000 is not supported")},
        {"kaputt.jpg", {}, {}},
        {"text.png", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = station.file(QString::fromLatin1(c.name));
        TranslatedText error;
        EXPECT_FALSE(readPictureFile(path, &error).has_value());
        EXPECT_TRUE(error.german.contains(QString::fromLatin1(c.name))) << error.german.toStdString();
        EXPECT_TRUE(error.german.contains(c.reason)) << error.german.toStdString();
        // The English interface shows it in English; the log keeps the German.
        const test::EnglishCatalogue english;
        // A fresh object ensures that the text checked comes from this second read and not from
        // the German one above.
        TranslatedText inEnglish;
        EXPECT_FALSE(readPictureFile(path, &inEnglish).has_value());
        EXPECT_TRUE(inEnglish.shown.contains(QStringLiteral("could not be read"))
                    && inEnglish.shown.contains(c.english))
            << inEnglish.shown.toStdString();
        EXPECT_EQ(inEnglish.german, error.german);
    }
    // A broken file must not spoil the decoder for the good pictures that follow it.
    EXPECT_EQ(readBack(station.file(QStringLiteral("echt.jpg"))).size(), samplePicture().size());
}
