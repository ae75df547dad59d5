/*
 * Checks that a region survives being saved and loaded, that the file layout stays fixed, and that
 * damaged files end in an error message instead of a bad region. Loading returns a variant, either
 * the region or a text in German and in the interface language, so the tests ask which one it
 * holds before they read it. Most damage tests start from the bytes of a good file, change them,
 * and pass them through withFreshChecksum when the change should get past the CRC. The cache test
 * instead changes the file on disk between two loads through the same cache.
 */
#include "image/selection_file.h"
#include "support/regions.h"
#include "support/temp_station.h"
#include "support/translated_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <zlib.h>

using namespace vorlinex;
using vorlinex::test::edges;
using vorlinex::test::TempStation;

namespace {

// Two mask rectangles with a graded edge, as the mask tool leaves them.
Region featheredRegion(QSize picture)
{
    const int w = picture.width(), h = picture.height();
    Region region(picture);
    region.selectRect(edges(w / 8, h / 8, w / 2, h / 2));
    region.addRect(edges(w / 3, h / 3, w * 7 / 8, h * 7 / 8));
    region.setMaskDepth(8);
    const QRect box = region.boundingBox();
    QImage mask = region.mask().copy();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The distance from the bounding box is 0 inside it and otherwise the larger of the
            // horizontal and vertical gaps. Pixels in the box but in neither rectangle become 128,
            // and the four rings around it get 205, 155, 105 and 55.
            const int distance = std::max({box.left() - x, x - box.right(), box.top() - y, y - box.bottom(), 0});
            uchar &value = mask.scanLine(y)[x];
            if (value == 0 && distance <= 4)
                value = uchar(distance == 0 ? 128 : 255 - 50 * distance);
        }
    region.setMask(mask);
    return region;
}

// Keeps the default mask depth. The small second rectangle touches the picture's corner and
// stretches the bounding box to 0,0 - 620,465.
Region hardRegion()
{
    Region region(QSize(640, 480));
    region.selectRect(edges(20, 15, 620, 465));
    region.addRect(edges(0, 0, 5, 5));
    return region;
}

// Each call overwrites the same probe file, so its name can be looked for in the error text.
std::variant<Region, TranslatedText> loadBytes(const TempStation &station, const QByteArray &bytes)
{
    station.write(QStringLiteral("probe.sel"), bytes);
    return loadSelectionFile(station.file(QStringLiteral("probe.sel")));
}

void expectErrorNamingFile(const std::variant<Region, TranslatedText> &loaded, const QString &needle)
{
    // A failed ASSERT leaves just this helper; the calling test goes on.
    ASSERT_TRUE(std::holds_alternative<TranslatedText>(loaded));
    const QString &error = std::get<TranslatedText>(loaded).german;
    EXPECT_TRUE(error.contains(QStringLiteral("probe.sel"))) << error.toStdString();
    EXPECT_TRUE(error.contains(needle)) << error.toStdString();
}

// Replaces the trailing CRC so that a changed body passes the checksum and reaches the field checks.
QByteArray withFreshChecksum(QByteArray bytes)
{
    // The last four bytes are dropped whatever they hold, so a file built by hand needs four
    // placeholder bytes at its end. Input shorter than four bytes becomes the checksum of nothing.
    bytes.chop(4);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
    char little[4];
    qToLittleEndian(crc, little);
    return bytes.append(little, 4);
}

void putU32(QByteArray &bytes, qsizetype offset, quint32 value)
{
    // Overwrites four existing bytes and never grows the array, so offset + 4 must not exceed its
    // size.
    qToLittleEndian(value, bytes.data() + offset);
}

// A loaded region must be usable whatever the file said.
void expectErrorOrSoundRegion(const std::variant<Region, TranslatedText> &loaded)
{
    if (const auto *region = std::get_if<Region>(&loaded)) {
        const QRect picture(QPoint(0, 0), region->pictureSize());
        for (const QRect &rect : region->rects())
            EXPECT_TRUE(picture.contains(rect));
        // An empty region and a null mask must go together; one without the other would break
        // callers that test just one of them.
        EXPECT_EQ(region->isEmpty(), region->mask().isNull());
        if (!region->isEmpty()) {
            EXPECT_EQ(region->mask().size(), region->pictureSize());
        }
    } else {
        EXPECT_FALSE(std::get<TranslatedText>(loaded).german.isEmpty());
    }
}

} // namespace

TEST(SelectionFile, RoundTripIsExact)
{
    struct Case {
        const char *name;
        Region region;
    };
    const Case cases[] = {
        {"hard capture region", hardRegion()},
        {"feathered mask regions on an odd-sized picture", featheredRegion(QSize(83, 61))},
        {"nothing selected", Region(QSize(320, 240))},
        {"no picture", Region()},
    };
    TempStation station;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = station.file(QStringLiteral("Vorlix.sel"));
        ASSERT_EQ(saveSelectionFile(c.region, path), std::nullopt);
        const auto loaded = loadSelectionFile(path);
        ASSERT_TRUE(std::holds_alternative<Region>(loaded)) << std::get<TranslatedText>(loaded).german.toStdString();
        EXPECT_EQ(std::get<Region>(loaded), c.region);
        EXPECT_EQ(std::get<Region>(loaded).boundingBox(), c.region.boundingBox());
    }
    // All four cases saved to the same path, so a leftover temporary file, hidden or not, would
    // show up as a second entry.
    EXPECT_EQ(QDir(station.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Vorlix.sel")});
}

// The bytes of a small region written down by hand, all integers
// little-endian, so that a fault made alike in saving and loading shows: the
// mask stream is checked by what it inflates to, as compressors may differ.
TEST(SelectionFile, ASmallRegionIsStoredByteForByte)
{
    Region region(QSize(4, 3));
    region.selectRect(edges(1, 0, 2, 1));
    region.addRect(edges(3, 2, 3, 2));
    region.setMaskDepth(8);
    // The length is given because the data contains zero bytes. The mask has soft values both
    // inside a rectangle (0x80 at 2,0) and outside (0x10 at 0,1), so it cannot be rebuilt from the
    // rectangles alone.
    const QByteArray mask("\x00\xFF\x80\x00"
                          "\x10\xFF\xFF\x00"
                          "\x00\x00\x00\x40",
                          12);
    // The image merely borrows the array's memory, with 4 bytes per row; copy() gives the region
    // pixels of its own.
    ASSERT_TRUE(region.setMask(
        QImage(reinterpret_cast<const uchar *>(mask.constData()), 4, 3, 4, QImage::Format_Grayscale8).copy()));
    // The sum is 72 bytes. The length of the mask stream follows at offset 72 and the stream
    // itself at 76.
    const QByteArray head("VLNXSEL\n"
                          "\x01\x00"
                          "\x08\x00" // version 1, mask depth 8
                          "\x04\x00\x00\x00"
                          "\x03\x00\x00\x00"                                                  // picture 4 x 3
                          "\x02\x00\x00\x00"                                                  // two rectangles
                          "\x01\x00\x00\x00\x00\x00\x00\x00\x02\x00\x00\x00\x01\x00\x00\x00"  // 1,0 - 2,1
                          "\x03\x00\x00\x00\x02\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00"  // 3,2 - 3,2
                          "\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00\x02\x00\x00\x00", // box 1,0 - 3,2
                          8 + 2 + 2 + 8 + 4 + 3 * 16);

    TempStation station;
    const QString path = station.file(QStringLiteral("Vorlix.sel"));
    ASSERT_EQ(saveSelectionFile(region, path), std::nullopt);
    const QByteArray saved = station.read(QStringLiteral("Vorlix.sel"));
    // The 8 bytes are the stream length and the closing CRC. Requiring more than that makes the
    // read of the length below stay within the file.
    ASSERT_GT(saved.size(), head.size() + 8);
    EXPECT_EQ(saved.left(head.size()).toHex(' '), head.toHex(' '));
    const quint32 streamLength = qFromLittleEndian<quint32>(saved.constData() + head.size());
    ASSERT_EQ(qsizetype(streamLength), saved.size() - head.size() - 8);
    // Larger than the 12 bytes expected, so a mask that inflates to too much is noticed.
    QByteArray inflated(64, '\0');
    uLongf inflatedLength = uLongf(inflated.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(inflated.data()), &inflatedLength,
                         reinterpret_cast<const Bytef *>(saved.constData() + head.size() + 4), streamLength),
              Z_OK);
    EXPECT_EQ(inflated.left(qsizetype(inflatedLength)).toHex(' '), mask.toHex(' '));
    EXPECT_EQ(saved, withFreshChecksum(saved)) << "the CRC-32 of every byte before it closes the file";

    // The same layout, with a stream of this test's own making, loads as the region.
    QByteArray stream(64, '\0');
    uLongf streamSize = uLongf(stream.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef *>(stream.data()), &streamSize,
                       reinterpret_cast<const Bytef *>(mask.constData()), uLong(mask.size())),
              Z_OK);
    stream.truncate(qsizetype(streamSize));
    // The first four zeros are filled with the stream length on the next line, the last four give
    // way to the CRC in withFreshChecksum.
    QByteArray file = head + QByteArray(4, '\0') + stream + QByteArray(4, '\0');
    putU32(file, head.size(), quint32(stream.size()));
    const auto loaded = loadBytes(station, withFreshChecksum(file));
    ASSERT_TRUE(std::holds_alternative<Region>(loaded)) << std::get<TranslatedText>(loaded).german.toStdString();
    EXPECT_EQ(std::get<Region>(loaded), region);
}

TEST(SelectionFile, LoadedRegionFitsTheNewPicture)
{
    TempStation station;
    Region region(QSize(640, 480));
    region.selectRect(edges(400, 50, 630, 200));
    ASSERT_EQ(saveSelectionFile(region, station.file(QStringLiteral("Vorlix.sel"))), std::nullopt);

    auto loaded = loadSelectionFile(station.file(QStringLiteral("Vorlix.sel")));
    ASSERT_TRUE(std::holds_alternative<Region>(loaded));
    Region &fitted = std::get<Region>(loaded);
    fitted.fitTo(QSize(320, 240));
    // The region moves left by 311 and keeps its width: 400 to 630 and 89 to 319 are both 231
    // columns.
    EXPECT_EQ(fitted.boundingBox().right(), 319);
    EXPECT_EQ(fitted.boundingBox().width(), 231);
}

// Every picture loads the mask file; a cached region must never outlive a change of the file.
TEST(SelectionFile, CacheReadsTheFileAgainAfterEveryChange)
{
    TempStation station;
    const QString path = station.file(QStringLiteral("CaptureMask.sel"));
    Region before(QSize(640, 480)), after(QSize(640, 480));
    // The two regions differ by a shift of one pixel so that their files come out equally long,
    // which the loop below asserts. The in-place rewrite depends on it.
    before.selectRect(edges(20, 15, 620, 465));
    after.selectRect(edges(21, 15, 621, 465));
    ASSERT_EQ(saveSelectionFile(after, path), std::nullopt);
    const QByteArray afterBytes = station.read(QStringLiteral("CaptureMask.sel"));

    // Rewritten in place with the same size, its modification time put back:
    // a cache trusting the file's size and time would keep the old region.
    const auto rewriteInPlace = [&] {
        struct stat old {};
        ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &old), 0);
        QFile file(path);
        // ReadWrite does not truncate, so the same file is overwritten where it stands.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_EQ(file.write(afterBytes), afterBytes.size());
        file.close();
        // The times are put back after close() because flushing buffered data later would set a
        // new modification time.
        const timespec times[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.toLocal8Bit().constData(), times, 0), 0);
    };
    struct Case {
        const char *name;
        std::function<void()> change;
        std::optional<Region> expected; // else an error
    };
    const Case cases[] = {
        {"saved anew", [&] { ASSERT_EQ(saveSelectionFile(after, path), std::nullopt); }, after},
        {"rewritten in place", rewriteInPlace, after},
        {"damaged", [&] { station.write(QStringLiteral("CaptureMask.sel"), afterBytes.left(20)); }, std::nullopt},
        {"removed", [&] { ASSERT_TRUE(QFile::remove(path)); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Restores the starting file, which the case before has replaced, damaged or removed.
        ASSERT_EQ(saveSelectionFile(before, path), std::nullopt);
        ASSERT_EQ(station.read(QStringLiteral("CaptureMask.sel")).size(), afterBytes.size());
        SelectionFileCache cache;
        // The second load sees an unchanged file and must give the same region, whether it is read
        // again or remembered.
        for (int read = 0; read < 2; ++read) {
            const auto loaded = cache.load(path);
            ASSERT_TRUE(std::holds_alternative<Region>(loaded));
            EXPECT_EQ(std::get<Region>(loaded), before);
        }
        c.change();
        const auto loaded = cache.load(path);
        if (c.expected) {
            ASSERT_TRUE(std::holds_alternative<Region>(loaded))
                << std::get<TranslatedText>(loaded).german.toStdString();
            EXPECT_EQ(std::get<Region>(loaded), *c.expected);
        } else {
            // Once the file is damaged or gone, the remembered region must not be handed out in
            // its place.
            EXPECT_TRUE(std::holds_alternative<TranslatedText>(loaded));
        }
    }
}

TEST(SelectionFile, SaveFailureNamesThePath)
{
    TempStation station;
    // Nothing creates the directory "fehlt", so the file cannot be written there.
    const auto error = saveSelectionFile(hardRegion(), station.file(QStringLiteral("fehlt/Vorlix.sel")));
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->german.contains(QStringLiteral("fehlt/Vorlix.sel"))) << error->german.toStdString();
}

TEST(SelectionFile, BadFilesGiveAClearMessage)
{
    TempStation station;
    ASSERT_EQ(saveSelectionFile(hardRegion(), station.file(QStringLiteral("good.sel"))), std::nullopt);
    const QByteArray good = station.read(QStringLiteral("good.sel"));
    // Offsets of the fixed fields: version 8, depth 10, width 12, height 16, rectangle count 20.
    QByteArray newerVersion = good;
    // The low byte of the version. The checksum is left stale, yet the message must name version
    // 2, so the version is judged before the checksum.
    newerVersion[8] = 2;
    QByteArray flipped = good;
    // Six bytes ahead of the CRC, hence inside the mask stream.
    flipped[good.size() - 10] = char(flipped[good.size() - 10] ^ 0x10);
    QByteArray badDepth = good;
    badDepth[10] = 4;
    QByteArray tooWide = good;
    // 40000 x 480 is just 19.2 million pixels, fewer than the 134 million of bombSized, so it is
    // the width alone that is refused.
    putU32(tooWide, 12, 40000);
    QByteArray tooManyPixels = good;
    putU32(tooManyPixels, 12, 30000), putU32(tooManyPixels, 16, 30000);
    // Within the size limits, but claiming far more pixels than the short mask stream can hold.
    QByteArray bombSized = good;
    putU32(bombSized, 12, 32768), putU32(bombSized, 16, 4096);
    QByteArray rectOutside = good;
    // The last valid column is 639, so 640 is outside by one.
    putU32(rectOutside, 24 + 8, 640); // right edge of the first rectangle
    QByteArray manyRects = good;
    // At 16 bytes each, this many rectangles would need about 64 GiB, so the count must be refused
    // before space is set aside for it.
    putU32(manyRects, 20, 0xFFFFFFFF);

    struct Case {
        const char *name;
        QByteArray bytes;
        QString needle;
        QString english; // the reason as the English interface shows it
    };
    // Cases without a fresh checksum must be caught before the checksum or by it: half a file is
    // reported as incomplete and an extra byte as surplus, not as a wrong checksum.
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("unvollständig"), QStringLiteral("the file is incomplete")},
        {"foreign", QByteArray("\x89PNG\r\n\x1a\n rest of a picture"), QStringLiteral("keine Auswahldatei"),
         QStringLiteral("not a selection file")},
        {"truncated", good.left(good.size() / 2), QStringLiteral("unvollständig"),
         QStringLiteral("the file is incomplete")},
        {"trailing bytes", good + "x", QStringLiteral("überzählige"), QStringLiteral("surplus data")},
        {"newer version", newerVersion, QStringLiteral("Version 2"), QStringLiteral("version 2 of the selection")},
        {"damaged", flipped, QStringLiteral("Prüfsumme"), QStringLiteral("checksum")},
        {"bad depth", withFreshChecksum(badDepth), QStringLiteral("Maskentiefe"), QStringLiteral("mask depth 4")},
        {"too wide", withFreshChecksum(tooWide), QStringLiteral("Bildgröße"), QStringLiteral("picture size 40000 x")},
        {"too many pixels", withFreshChecksum(tooManyPixels), QStringLiteral("Bildgröße"),
         QStringLiteral("picture size 30000 x 30000")},
        {"mask far too short", withFreshChecksum(bombSized), QStringLiteral("Maske"),
         QStringLiteral("the mask does not match")},
        {"rectangle outside", withFreshChecksum(rectOutside), QStringLiteral("Rechteck"),
         QStringLiteral("invalid rectangle")},
        {"absurd rectangle count", withFreshChecksum(manyRects), QStringLiteral("Rechtecke"),
         QStringLiteral("too many rectangles")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto loaded = loadBytes(station, c.bytes);
        expectErrorNamingFile(loaded, c.needle);
        // The English interface shows it in English; the log keeps the German.
        const test::EnglishCatalogue english;
        // The same bytes are loaded again while the catalogue object is alive, to compare both
        // texts for one fault.
        const auto inEnglish = loadBytes(station, c.bytes);
        ASSERT_TRUE(std::holds_alternative<TranslatedText>(inEnglish));
        const TranslatedText &text = std::get<TranslatedText>(inEnglish);
        EXPECT_TRUE(text.shown.contains(QStringLiteral("could not be read: ")) && text.shown.contains(c.english))
            << text.shown.toStdString();
        EXPECT_EQ(text.german, std::get<TranslatedText>(loaded).german);
    }
    const auto missing = loadSelectionFile(station.file(QStringLiteral("probe.sel.fehlt")));
    ASSERT_TRUE(std::holds_alternative<TranslatedText>(missing));
    EXPECT_TRUE(std::get<TranslatedText>(missing).german.contains(QStringLiteral("probe.sel.fehlt")));
}

// Runs under AddressSanitizer in CI: no input may crash or allocate without bound.
TEST(SelectionFile, SurvivesTruncationBitFlipsAndRandomBytes)
{
    TempStation station;
    ASSERT_EQ(saveSelectionFile(featheredRegion(QSize(41, 29)), station.file(QStringLiteral("good.sel"))),
              std::nullopt);
    const QByteArray good = station.read(QStringLiteral("good.sel"));

    // Every proper prefix must be refused, from the empty file up to the one that lacks a single
    // byte.
    for (qsizetype length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        const auto loaded = loadBytes(station, good.left(length));
        EXPECT_TRUE(std::holds_alternative<TranslatedText>(loaded));
    }

    // Every single bit flipped, once as found (the checksum catches it) and
    // once with the checksum made to fit (the field checks and the mask
    // decoder must cope).
    for (qsizetype byte = 0; byte < good.size() - 4; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray flipped = good;
            flipped[byte] = char(flipped[byte] ^ (1 << bit));
            SCOPED_TRACE(byte * 8 + bit);
            EXPECT_TRUE(std::holds_alternative<TranslatedText>(loadBytes(station, flipped)));
            // Either outcome is accepted here, as a changed field may still describe a valid
            // region.
            expectErrorOrSoundRegion(loadBytes(station, withFreshChecksum(flipped)));
        }
    }

    // The fixed seed repeats the same inputs in each run, so a failing round can be reproduced.
    QRandomGenerator random(20110313);
    for (int round = 0; round < 2000; ++round) {
        // The upper bound is exclusive, giving 0 to 399 bytes.
        QByteArray bytes(random.bounded(0, 400), Qt::Uninitialized);
        for (char &b : bytes)
            b = char(random.bounded(256));
        // Half of the inputs start like a real file, so the parser gets past the magic and version.
        if (round % 2 == 1 && bytes.size() >= 12)
            bytes.replace(0, 12, good.left(12));
        expectErrorOrSoundRegion(loadBytes(station, withFreshChecksum(bytes)));
    }
}
