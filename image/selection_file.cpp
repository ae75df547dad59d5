/*
 * Turns a region into a checksummed byte file and back. Saving compresses the mask, appends the
 * fields in layout order with the CRC last, and hands the bytes to the atomic writer. Loading runs
 * in stages that rely on one another: a size limit before reading, parse for structure and
 * checksum, validate for the values, and restore, which allocates and inflates the mask. A stage
 * that fails gives a reason, which is wrapped in a message naming the path. The cache still reads
 * the file on every call and skips only the decoding when the bytes are unchanged.
 */
#include "image/selection_file.h"

#include "base/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <zlib.h>

// Layout, all integers little-endian:
//   8 bytes  magic "VLNXSEL\n"
//   u16      format version (1)
//   u16      mask depth (1 or 8)
//   u32 u32  width and height of the picture the region was drawn on
//   u32      number of rectangles n
//   n x 4 x i32  rectangles: left, top, right, bottom (inclusive)
//   4 x i32  bounding box of the rectangles (0, 0, -1, -1 when there are none)
//   u32      length m of the mask stream (0 when there are no rectangles)
//   m bytes  zlib stream of the mask, height rows of width bytes each
//   u32      CRC-32 of every byte before it
// The mask is stored whole: it compresses to almost nothing outside the
// region, and its size then bounds what a file may ask to allocate.

namespace vorlinex {

namespace {

constexpr char kMagic[8] = {'V', 'L', 'N', 'X', 'S', 'E', 'L', '\n'};
constexpr quint16 kVersion = 1;
constexpr qint64 kMaxSide = 32768;
// 32768 x 4096 is exactly 2^27 pixels and passes; 32768 x 32768 keeps to the side limit but not to
// this one.
constexpr qint64 kMaxPixels = qint64(1) << 27;
constexpr qint64 kMaxRects = 10000;
// Deflate cannot expand data more than about 1032-fold, so a mask stream of
// m bytes never stands for more than this many pixels.
constexpr qint64 kMaxInflateRatio = 1032;
// The parts present in every file, 48 bytes in all, which is also the size of a file for an empty
// region.
constexpr qsizetype kFixedSize = 8 + 2 + 2 + 4 + 4 + 4 + 16 + 4 + 4;

qint64 maxFileSize()
{
    // An upper limit made of the fixed part, 16 bytes for each of kMaxRects rectangles, and zlib's
    // worst case for a mask of kMaxPixels bytes.
    return kFixedSize + 16 * kMaxRects + static_cast<qint64>(compressBound(static_cast<uLong>(kMaxPixels)));
}

bool pictureSizeAllowed(qint64 width, qint64 height)
{
    // The sides are tested before the product, so the multiplication only sees values up to 32768
    // and cannot overflow, even for two 32-bit sizes read from a file. Zero is allowed, as a
    // region on no picture is 0 x 0.
    return width >= 0 && height >= 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// ---------------------------------------------------------------- writing

template <typename T>
void append(QByteArray &bytes, T value)
{
    char little[sizeof(T)];
    qToLittleEndian(value, little);
    bytes.append(little, sizeof(T));
}

void appendRect(QByteArray &bytes, const QRect &rect)
{
    append<qint32>(bytes, rect.left());
    append<qint32>(bytes, rect.top());
    append<qint32>(bytes, rect.right());
    append<qint32>(bytes, rect.bottom());
}

class DeflateStream {
public:
    DeflateStream() { ok_ = deflateInit(&stream_, Z_DEFAULT_COMPRESSION) == Z_OK; }
    ~DeflateStream()
    {
        if (ok_)
            deflateEnd(&stream_);
    }
    DeflateStream(const DeflateStream &) = delete;
    DeflateStream &operator=(const DeflateStream &) = delete;

    // The mask rows as one zlib stream, or an empty array when zlib fails.
    QByteArray compress(const QImage &mask)
    {
        if (!ok_)
            return {};
        const auto rowBytes = static_cast<uInt>(mask.width());
        // deflateBound gives room for the worst case, so the stream can be finished in one call,
        // without a loop that enlarges the buffer.
        QByteArray out(static_cast<qsizetype>(deflateBound(&stream_, uLong(rowBytes) * uLong(mask.height()))),
                       Qt::Uninitialized);
        stream_.next_out = reinterpret_cast<Bytef *>(out.data());
        stream_.avail_out = static_cast<uInt>(out.size());
        // Rows are fed one at a time because QImage pads each to a multiple of four bytes: a mask
        // 5 pixels wide has 8-byte rows, of which 5 go into the stream.
        for (int y = 0; y < mask.height(); ++y) {
            stream_.next_in = const_cast<Bytef *>(mask.constScanLine(y));
            stream_.avail_in = rowBytes;
            if (deflate(&stream_, Z_NO_FLUSH) != Z_OK || stream_.avail_in != 0)
                return {};
        }
        if (deflate(&stream_, Z_FINISH) != Z_STREAM_END)
            return {};
        out.truncate(static_cast<qsizetype>(stream_.total_out));
        return out;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// ---------------------------------------------------------------- reading

class ByteReader {
public:
    explicit ByteReader(QByteArrayView bytes) : bytes_(bytes) {}

    qsizetype remaining() const { return bytes_.size() - position_; }

    template <typename T>
    bool read(T &value)
    {
        if (remaining() < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(bytes_.data() + position_);
        position_ += sizeof(T);
        return true;
    }

    bool readRect(QRect &rect)
    {
        qint32 left, top, right, bottom;
        if (!read(left) || !read(top) || !read(right) || !read(bottom))
            return false;
        // Built from corner points, so a stored right edge that lies before the left one gives an
        // empty rectangle, which validate refuses.
        rect = QRect(QPoint(left, top), QPoint(right, bottom));
        return true;
    }

    bool take(qsizetype count, QByteArrayView &part)
    {
        if (count < 0 || remaining() < count)
            return false;
        part = bytes_.sliced(position_, count);
        position_ += count;
        return true;
    }

private:
    QByteArrayView bytes_;
    qsizetype position_ = 0;
};

class InflateStream {
public:
    explicit InflateStream(QByteArrayView input)
    {
        // zlib takes a non-const pointer but only reads its input. Nothing is copied, so the bytes
        // must outlive this object.
        stream_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input.data()));
        stream_.avail_in = static_cast<uInt>(input.size());
        ok_ = inflateInit(&stream_) == Z_OK;
    }
    ~InflateStream()
    {
        if (ok_)
            inflateEnd(&stream_);
    }
    InflateStream(const InflateStream &) = delete;
    InflateStream &operator=(const InflateStream &) = delete;

    // Fills every row of mask; true only when the stream holds exactly that
    // many bytes and nothing after them.
    bool decompressInto(QImage &mask)
    {
        if (!ok_)
            return false;
        // Each row is inflated straight into its scan line, leaving QImage's padding out. inflate
        // may return before the row is full, hence the inner loop; a stream that ends within a row
        // or runs out of input fails.
        for (int y = 0; y < mask.height(); ++y) {
            stream_.next_out = mask.scanLine(y);
            stream_.avail_out = static_cast<uInt>(mask.width());
            while (stream_.avail_out > 0) {
                const int result = inflate(&stream_, Z_NO_FLUSH);
                if (result == Z_STREAM_END && stream_.avail_out > 0)
                    return false;
                if (result != Z_OK && result != Z_STREAM_END)
                    return false;
            }
        }
        // One spare byte of output shows whether the stream holds more than the image, as a
        // surplus pixel would use it up. The call also lets zlib read and check the stream's
        // trailing checksum; input left over after that is refused.
        Bytef surplus = 0;
        stream_.next_out = &surplus;
        stream_.avail_out = 1;
        return inflate(&stream_, Z_FINISH) == Z_STREAM_END && stream_.avail_out == 1 && stream_.avail_in == 0;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
};

// The fields as parse read them, their values unchecked until validate has run. maskStream points
// into the file's bytes, which must outlive this object.
struct StoredRegion {
    quint16 depth = 0;
    quint32 width = 0;
    quint32 height = 0;
    QList<QRect> rects;
    QRect boundingBox;
    QByteArrayView maskStream;
};

// Reads a selection file; its messages are in the catalogue's context
// "vorlinex::SelectionFile", as the write's are.
struct SelectionFileReader {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::SelectionFile)
public:
    // Splits the file into its fields; only checks that each is there. Returns a reason or nothing.
    static std::optional<TranslatedText> parse(QByteArrayView bytes, StoredRegion &stored);
    // Checks that the fields describe a region this station could have drawn.
    static std::optional<TranslatedText> validate(const StoredRegion &stored);
    static std::variant<Region, TranslatedText> restore(const StoredRegion &stored);
    static TranslatedText failure(const QString &path, const TranslatedText &reason);
    static TranslatedText tooLarge(const QString &path);
};

std::optional<TranslatedText> SelectionFileReader::parse(QByteArrayView bytes, StoredRegion &stored)
{
    const TranslatedText truncated = translatedText(tr, QT_TR_NOOP("die Datei ist unvollständig"));
    const QByteArrayView magic(kMagic, sizeof kMagic);
    if (bytes.isEmpty())
        return truncated;
    // A file holding just "VLN" counts as cut short, since it matches the magic as far as it goes;
    // one that starts with other bytes is no selection file at all.
    if (!bytes.startsWith(magic))
        return magic.startsWith(bytes) ? truncated : translatedText(tr, QT_TR_NOOP("keine Auswahldatei"));

    ByteReader reader(bytes.sliced(sizeof kMagic));
    quint16 version = 0;
    if (!reader.read(version))
        return truncated;
    if (version != kVersion)
        return translatedText(tr, QT_TR_NOOP("Version %1 der Auswahldatei wird nicht unterstützt"), version);

    quint32 rectCount = 0;
    if (!reader.read(stored.depth) || !reader.read(stored.width) || !reader.read(stored.height)
        || !reader.read(rectCount))
        return truncated;
    if (rectCount > kMaxRects)
        return translatedText(tr, QT_TR_NOOP("zu viele Rechtecke (%1)"), rectCount);
    // Tested before reserve, so that the count must be backed by 16 bytes per rectangle in the
    // file. The loop can then ignore readRect's result.
    if (qint64(rectCount) * 16 > reader.remaining())
        return truncated;
    stored.rects.reserve(rectCount);
    for (quint32 i = 0; i < rectCount; ++i) {
        QRect rect;
        reader.readRect(rect);
        stored.rects.append(rect);
    }

    quint32 maskLength = 0;
    if (!reader.readRect(stored.boundingBox) || !reader.read(maskLength))
        return truncated;
    if (!reader.take(qsizetype(maskLength), stored.maskStream))
        return truncated;
    quint32 checksum = 0;
    if (!reader.read(checksum))
        return truncated;
    if (reader.remaining() != 0)
        return translatedText(tr, QT_TR_NOOP("die Datei hat überzählige Daten"));

    // Nothing is left to read here, so the checksum is the last four bytes; an empty region's
    // 48-byte file is summed over its first 44. Testing it last lets a shortened file be reported
    // as incomplete, not as damaged.
    const qsizetype covered = bytes.size() - qsizetype(sizeof checksum);
    if (crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(covered)) != checksum)
        return translatedText(tr, QT_TR_NOOP("die Prüfsumme stimmt nicht, die Datei ist beschädigt"));
    return std::nullopt;
}

std::optional<TranslatedText> SelectionFileReader::validate(const StoredRegion &stored)
{
    if (stored.depth != 1 && stored.depth != 8)
        return translatedText(tr, QT_TR_NOOP("ungültige Maskentiefe %1"), stored.depth);
    if (!pictureSizeAllowed(stored.width, stored.height))
        return translatedText(tr, QT_TR_NOOP("ungültige Bildgröße %1 x %2"), stored.width, stored.height);
    const QRect picture(0, 0, int(stored.width), int(stored.height));
    QRect box;
    for (const QRect &rect : stored.rects) {
        if (rect.isEmpty() || !picture.contains(rect))
            return translatedText(tr, QT_TR_NOOP("ungültiges Rechteck %1,%2 bis %3,%4"), rect.left(), rect.top(),
                                  rect.right(), rect.bottom());
        box |= rect;
    }
    // With no rectangles, box is still the null rectangle 0, 0, -1, -1, which is what saving
    // stores for an empty region.
    if (box != stored.boundingBox)
        return translatedText(tr, QT_TR_NOOP("der Begrenzungsrahmen passt nicht zu den Rechtecken"));
    // Stops a small file from claiming a large picture before restore allocates the mask: 1000 x
    // 1000 pixels need a stream of at least 969 bytes, as 968 x 1032 is only 998,976. Rectangles
    // and mask stream must also be present or absent together.
    const qint64 pixels = qint64(stored.width) * stored.height;
    if (stored.rects.isEmpty() != stored.maskStream.isEmpty()
        || (!stored.rects.isEmpty() && pixels > qint64(stored.maskStream.size()) * kMaxInflateRatio))
        return translatedText(tr, QT_TR_NOOP("die Maske passt nicht zur Bildgröße"));
    return std::nullopt;
}

std::variant<Region, TranslatedText> SelectionFileReader::restore(const StoredRegion &stored)
{
    // Relies on validate: the size fits an int, and every rectangle lies within the picture, so
    // addRect has nothing to clip.
    Region region(QSize(int(stored.width), int(stored.height)));
    region.setMaskDepth(stored.depth);
    if (stored.rects.isEmpty())
        return region;

    QImage mask(region.pictureSize(), QImage::Format_Grayscale8);
    if (mask.isNull())
        return translatedText(tr, QT_TR_NOOP("kein Speicher für die Maske"));
    if (!InflateStream(stored.maskStream).decompressInto(mask))
        return translatedText(tr, QT_TR_NOOP("die Maske ist beschädigt"));
    // Tested before setMask, which at depth 1 would turn a value such as 7 into 255 and hide the
    // damage.
    if (stored.depth == 1) {
        for (int y = 0; y < mask.height(); ++y) {
            const uchar *row = mask.constScanLine(y);
            for (int x = 0; x < mask.width(); ++x)
                if (row[x] != 0 && row[x] != 255)
                    return translatedText(tr, QT_TR_NOOP("die Maske ist beschädigt"));
        }
    }
    // setMask refuses an empty region, so the rectangles come first; the stored values then
    // replace the 255s that addRect painted.
    for (const QRect &rect : stored.rects)
        region.addRect(rect);
    region.setMask(mask);
    return region;
}

// The write's messages, in the catalogue's context "vorlinex::SelectionFile".
struct SaveFailure {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::SelectionFile)
public:
    static TranslatedText tooLarge(const QString &path, QSize size)
    {
        return translatedText(
            tr, QT_TR_NOOP("Auswahldatei \"%1\" konnte nicht geschrieben werden: Bildgröße %2 x %3 zu groß"),
            QDir::toNativeSeparators(path), size.width(), size.height());
    }
    static TranslatedText maskNotCompressible(const QString &path)
    {
        return translatedText(
            tr, QT_TR_NOOP("Auswahldatei \"%1\" konnte nicht geschrieben werden: Maske nicht komprimierbar"),
            QDir::toNativeSeparators(path));
    }
};

TranslatedText SelectionFileReader::failure(const QString &path, const TranslatedText &reason)
{
    return translatedText(tr, QT_TR_NOOP("Auswahldatei \"%1\" konnte nicht gelesen werden: %2"),
                          QDir::toNativeSeparators(path), reason);
}

TranslatedText SelectionFileReader::tooLarge(const QString &path)
{
    return failure(path, translatedText(tr, QT_TR_NOOP("die Datei ist zu groß für eine Auswahldatei")));
}

} // namespace

std::optional<TranslatedText> saveSelectionFile(const Region &region, const QString &path)
{
    const QSize size = region.pictureSize();
    // The same limits that validate applies on loading. They also keep the sizes within the casts
    // below and the mask's byte count within zlib's uInt.
    if (!pictureSizeAllowed(size.width(), size.height()))
        return SaveFailure::tooLarge(path, size);

    QByteArray maskStream;
    if (!region.isEmpty()) {
        maskStream = DeflateStream().compress(region.mask());
        // A finished zlib stream has at least its header, so an empty array can only mean failure.
        if (maskStream.isEmpty())
            return SaveFailure::maskNotCompressible(path);
    }

    QByteArray bytes(kMagic, sizeof kMagic);
    append<quint16>(bytes, kVersion);
    append<quint16>(bytes, quint16(region.maskDepth()));
    append<quint32>(bytes, quint32(size.width()));
    append<quint32>(bytes, quint32(size.height()));
    append<quint32>(bytes, quint32(region.rects().size()));
    for (const QRect &rect : region.rects())
        appendRect(bytes, rect);
    appendRect(bytes, region.boundingBox());
    append<quint32>(bytes, quint32(maskStream.size()));
    bytes.append(maskStream);
    // The argument is computed before append runs, so the sum covers everything up to, but not
    // including, its own four bytes.
    append<quint32>(
        bytes, quint32(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), static_cast<uInt>(bytes.size()))));
    return writeFileAtomically(path, bytes, Durability::Lasting);
}

namespace {

// The file's bytes, or a message naming the path.
std::variant<QByteArray, TranslatedText> readSelectionFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SelectionFileReader::failure(path, TranslatedText::unchanged(file.errorString()));
    if (file.size() > maxFileSize())
        return SelectionFileReader::tooLarge(path);
    return file.readAll();
}

std::variant<Region, TranslatedText> decodeSelectionFile(const QByteArray &bytes, const QString &path)
{
    // stored only views bytes, which the caller holds until this returns; the Region that restore
    // builds has a mask of its own. validate must run before restore, which allocates by the
    // stored size without testing it again.
    StoredRegion stored;
    if (auto problem = SelectionFileReader::parse(bytes, stored))
        return SelectionFileReader::failure(path, *problem);
    if (auto problem = SelectionFileReader::validate(stored))
        return SelectionFileReader::failure(path, *problem);
    auto restored = SelectionFileReader::restore(stored);
    if (auto *problem = std::get_if<TranslatedText>(&restored))
        return SelectionFileReader::failure(path, *problem);
    return restored;
}

} // namespace

std::variant<Region, TranslatedText> loadSelectionFile(const QString &path)
{
    auto bytes = readSelectionFile(path);
    if (auto *problem = std::get_if<TranslatedText>(&bytes))
        return *problem;
    return decodeSelectionFile(std::get<QByteArray>(bytes), path);
}

std::variant<Region, TranslatedText> SelectionFileCache::load(const QString &path)
{
    auto bytes = readSelectionFile(path);
    if (auto *problem = std::get_if<TranslatedText>(&bytes))
        return *problem;
    QByteArray &stored = std::get<QByteArray>(bytes);
    // The comparison is by content, not by path or file time: a rewritten file is noticed, and the
    // same bytes under another path reuse the region.
    if (cached_ && stored == cachedBytes_)
        return *cached_;

    // Emptied first, so a failed decoding leaves nothing cached; cachedBytes_ counts only while
    // cached_ is set. Failures are not kept, so each call builds a message with the path it was
    // given.
    cached_.reset();
    auto loaded = decodeSelectionFile(stored, path);
    if (const Region *region = std::get_if<Region>(&loaded)) {
        cached_ = *region;
        cachedBytes_ = std::move(stored);
    }
    return loaded;
}

} // namespace vorlinex
