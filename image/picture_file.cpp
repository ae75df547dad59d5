/*
 * Encodes a picture in memory and hands the bytes to the file writer, and reads picture files back
 * as Format_RGB888. Both write functions go through encodePicture(), which picks the coder from
 * the path's extension; a picture that cannot be encoded therefore never reaches the file. JPEG
 * output is only a view of the calling thread's compressor buffer, so it has to be written or
 * copied before that thread compresses again. Failures travel back as texts in a variant, and the
 * path is added once, on the way out. Reading tells JPEG by content, not by extension.
 */
#include "image/picture_file.h"

#include "base/atomic_file.h"
#include "image/jpeg_decoding.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>
#include <png.h>
#include <turbojpeg.h>
#include <variant>

namespace vorlinex {

namespace {

enum class Coder { Jpeg, Png, Qt };

struct FileFormat {
    Coder coder;
    QByteArray qtFormat; // only for Coder::Qt
};

// The encoded file: JPEG bytes stay in the per-thread compressor's buffer
// (valid until its next use), other formats own their bytes.
struct EncodedPicture {
    QByteArray owned;
    QByteArrayView borrowed;
    // A default-constructed QByteArray is null, and that marks the JPEG case. When the bytes are
    // owned, the view points into this object and must not outlive it.
    QByteArrayView bytes() const { return owned.isNull() ? borrowed : QByteArrayView(owned); }
};

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The messages, in the catalogue's context "vorlinex::PictureFile". A reason
// that comes from a library stays as the library says it.
struct Failure {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::PictureFile)
public:
    static TranslatedText notEncoded(const QString &path, const TranslatedText &reason)
    {
        return translatedText(tr, QT_TR_NOOP("Bild \"%1\" konnte nicht kodiert werden: %2"), nativePath(path), reason);
    }
    // Names no path, since it serves as the reason inside notEncoded() and also alone in
    // encodeJpeg().
    static TranslatedText noPicture() { return translatedText(tr, QT_TR_NOOP("kein Bild vorhanden")); }
    static TranslatedText tooLargeForJpeg(QSize size)
    {
        return translatedText(tr, QT_TR_NOOP("Bild zu groß für JPEG (%1 x %2)"), size.width(), size.height());
    }
    static TranslatedText noJpegMemory() { return translatedText(tr, QT_TR_NOOP("kein Speicher für den JPEG-Puffer")); }
    static TranslatedText pngNotStarted()
    {
        return translatedText(tr, QT_TR_NOOP("libpng konnte nicht initialisiert werden"));
    }
    static TranslatedText unsupportedFormat(const QString &path, const QString &suffix)
    {
        const TranslatedText format = suffix.isEmpty() ? translatedText(tr, QT_TR_NOOP("(ohne Endung)"))
                                                       : TranslatedText::unchanged(QLatin1Char('.') + suffix);
        return translatedText(
            tr, QT_TR_NOOP("Bild \"%1\" konnte nicht geschrieben werden: Dateiformat \"%2\" wird nicht unterstützt"),
            nativePath(path), format);
    }
    static TranslatedText notRead(const QString &path, const TranslatedText &reason)
    {
        return translatedText(tr, QT_TR_NOOP("Bild \"%1\" konnte nicht gelesen werden: %2"), nativePath(path), reason);
    }
};

std::variant<FileFormat, TranslatedText> formatForPath(const QString &path)
{
    // Only the part after the last dot counts, in lower case: "a.b.PNG" gives "png", a name
    // without a dot gives an empty suffix.
    const QString suffix = QFileInfo(path).suffix().toLower();
    static const QStringList jpegSuffixes{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                                          QStringLiteral("jif")};
    if (jpegSuffixes.contains(suffix))
        return FileFormat{Coder::Jpeg, {}};
    if (suffix == QLatin1String("png"))
        return FileFormat{Coder::Png, {}};
    const QByteArray qtFormat = suffix.toLatin1();
    if (!suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(qtFormat))
        return FileFormat{Coder::Qt, qtFormat};
    return Failure::unsupportedFormat(path, suffix);
}

// ---------------------------------------------------------------- JPEG

struct TjHandleDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

struct TjBufferDeleter {
    void operator()(unsigned char *buffer) const { tjFree(buffer); }
};

// One compressor per thread, kept for the thread's life: a capture every few
// seconds should not pay for setting up the coder and its output buffer.
class JpegCompressor {
public:
    // The returned view points into buffer_ and holds until the next call on this object or the
    // end of the thread. The picture must not be null; both callers check that first.
    std::variant<QByteArrayView, TranslatedText> compress(const QImage &picture, int quality)
    {
        if (!handle_)
            return turboJpegError(nullptr);

        // Declared outside the if below because source may point to it until the compression is
        // over.
        QImage converted;
        const QImage *source = &picture;
        int pixelFormat = turboJpegPixelFormat(picture.format());
        if (pixelFormat < 0) {
            converted = picture.convertToFormat(QImage::Format_RGB888);
            source = &converted;
            pixelFormat = TJPF_RGB;
        }

        // The upper bound for this size and subsampling. The subsampling has to be the one given
        // to tjCompress2() below, which may not enlarge the buffer.
        const unsigned long needed = tjBufSize(source->width(), source->height(), TJSAMP_420);
        // tjBufSize() reports an error as -1, here the largest unsigned long. The INT_MAX limit is
        // there because tjAlloc() takes an int.
        if (needed == static_cast<unsigned long>(-1) || needed > static_cast<unsigned long>(INT_MAX))
            return Failure::tooLargeForJpeg(source->size());
        // The buffer only grows: after a large picture, smaller ones reuse it without a new
        // allocation.
        if (needed > capacity_) {
            buffer_.reset(tjAlloc(static_cast<int>(needed)));
            // With 0 after a failed allocation, the next call tries again instead of writing
            // through a null pointer.
            capacity_ = buffer_ ? needed : 0;
            if (!buffer_)
                return Failure::noJpegMemory();
        }

        // Copies, because the call writes back through both pointers: size goes in as the capacity
        // and comes out as the length of the JPEG data, which must not end up in capacity_.
        unsigned char *output = buffer_.get();
        unsigned long size = capacity_;
        if (tjCompress2(handle_.get(), source->constBits(), source->width(), static_cast<int>(source->bytesPerLine()),
                        source->height(), pixelFormat, &output, &size, TJSAMP_420, std::clamp(quality, 1, 100),
                        TJFLAG_NOREALLOC)
            != 0)
            return turboJpegError(handle_.get());
        return QByteArrayView(reinterpret_cast<const char *>(output), static_cast<qsizetype>(size));
    }

private:
    // The 24- and 32-bit layouts a grab or the picture chain produces go to
    // the coder as they are; anything else is converted first.
    static int turboJpegPixelFormat(QImage::Format format)
    {
        switch (format) {
        case QImage::Format_RGB888: return TJPF_RGB;
        case QImage::Format_BGR888: return TJPF_BGR;
        case QImage::Format_RGB32:
        // Qt keeps these pixels as 32-bit values 0xAARRGGBB, so the bytes in memory are B, G, R, A
        // on little-endian machines and A, R, G, B on big-endian ones. The X in the TurboJPEG
        // layouts means that the fourth byte, alpha included, is ignored.
        case QImage::Format_ARGB32: return Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
        default: return -1;
        }
    }

    TjHandle handle_{tjInitCompress()};
    std::unique_ptr<unsigned char, TjBufferDeleter> buffer_;
    // The size of buffer_ in bytes, 0 as long as there is none.
    unsigned long capacity_ = 0;
};

JpegCompressor &threadJpegCompressor()
{
    // Each thread has its own coder and buffer, so compressing needs no lock, but a view from one
    // thread must not be used after that thread ends.
    thread_local JpegCompressor compressor;
    return compressor;
}

// ---------------------------------------------------------------- PNG

struct PngOutput {
    QByteArray bytes;
    // A fixed array, so that pngFail() can store the text without allocating just before it jumps.
    char message[200] = {};
};

[[noreturn]] void pngFail(png_structp png, png_const_charp message)
{
    // libpng does not allow an error handler to return. The text is copied first, then the jump
    // lands at the setjmp in writePngRows(), which returns false.
    auto *output = static_cast<PngOutput *>(png_get_error_ptr(png));
    // Copies at most 199 characters; the last byte stays zero from the initialisation, so a longer
    // message is cut but still terminated.
    std::strncpy(output->message, message ? message : "", sizeof output->message - 1);
    png_longjmp(png, 1);
}

void pngIgnoreWarning(png_structp, png_const_charp)
{
}

void pngAppend(png_structp png, png_bytep data, size_t length)
{
    auto *output = static_cast<PngOutput *>(png_get_io_ptr(png));
    bool appended = true;
    // An exception must not travel through libpng's C frames, so it becomes a flag here and a
    // libpng error below.
    try {
        output->bytes.append(reinterpret_cast<const char *>(data), static_cast<qsizetype>(length));
    } catch (const std::bad_alloc &) {
        appended = false;
    }
    // Outside the catch block: leaving a handler by longjmp is undefined.
    if (!appended)
        png_error(png, "out of memory");
}

class PngWriteStruct {
public:
    // info_ is created from png_, so png_ has to stay declared before it: members are initialised
    // in the order of declaration. The output is kept by address as the error pointer and must
    // outlive this object.
    explicit PngWriteStruct(PngOutput &output)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &output, pngFail, pngIgnoreWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr)
    {
    }
    // Also right after a failed creation, as libpng skips null structures.
    ~PngWriteStruct() { png_destroy_write_struct(&png_, &info_); }
    // A copy would destroy the same libpng structures a second time.
    PngWriteStruct(const PngWriteStruct &) = delete;
    PngWriteStruct &operator=(const PngWriteStruct &) = delete;

    bool isValid() const { return png_ && info_; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// Everything libpng may longjmp out of happens in this frame, which holds
// no object with a destructor, so the jump skips no cleanup.
bool writePngRows(png_structp png, png_infop info, PngOutput *output, const QImage *rgb)
{
    // Returns 0 when set up and non-zero when pngFail() jumps back here; the message is then in
    // output.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, output, pngAppend, nullptr);
    // 8 bits in each of three channels has to match the Format_RGB888 rows passed below.
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgb->width()), static_cast<png_uint_32>(rgb->height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Row by row, because QImage pads each line to a multiple of 4 bytes: a picture 5 pixels wide
    // has 15 bytes of samples in a 16-byte line, and the padding must not reach the file.
    for (int y = 0; y < rgb->height(); ++y)
        png_write_row(png, rgb->constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

std::variant<QByteArray, TranslatedText> encodePng(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    // Declared before the writer, which holds its address, so that it is destroyed after it.
    PngOutput output;
    PngWriteStruct writer(output);
    if (!writer.isValid())
        return Failure::pngNotStarted();
    if (!writePngRows(writer.png(), writer.info(), &output, &rgb))
        return TranslatedText::unchanged(QStringLiteral("libpng: %1").arg(QString::fromUtf8(output.message)));
    return std::move(output.bytes);
}

// ---------------------------------------------------------------- other formats

std::variant<QByteArray, TranslatedText> encodeWithQt(const QImage &picture, const QByteArray &format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(picture.convertToFormat(QImage::Format_RGB888)))
        return TranslatedText::unchanged(writer.errorString());
    return bytes;
}

std::variant<EncodedPicture, TranslatedText> encodePicture(const QImage &picture, const QString &path, int jpegQuality)
{
    auto format = formatForPath(path);
    // Passed on as it is, since this message already names the path; the coders' reasons below do
    // not and are wrapped in notEncoded().
    if (auto *problem = std::get_if<TranslatedText>(&format))
        return *problem;
    if (picture.isNull())
        return Failure::notEncoded(path, Failure::noPicture());

    const FileFormat &chosen = std::get<FileFormat>(format);
    if (chosen.coder == Coder::Jpeg) {
        auto jpeg = threadJpegCompressor().compress(picture, jpegQuality);
        if (auto *problem = std::get_if<TranslatedText>(&jpeg))
            return Failure::notEncoded(path, *problem);
        // owned stays null, which makes bytes() return the borrowed view.
        return EncodedPicture{{}, std::get<QByteArrayView>(jpeg)};
    }
    auto bytes = chosen.coder == Coder::Png ? encodePng(picture) : encodeWithQt(picture, chosen.qtFormat);
    if (auto *problem = std::get_if<TranslatedText>(&bytes))
        return Failure::notEncoded(path, *problem);
    return EncodedPicture{std::get<QByteArray>(std::move(bytes)), {}};
}

} // namespace

std::optional<TranslatedText> writePictureFile(const QImage &picture, const QString &path, int jpegQuality)
{
    auto encoded = encodePicture(picture, path, jpegQuality);
    if (auto *problem = std::get_if<TranslatedText>(&encoded))
        return *problem;
    // The view is used while encoded is still alive and before this thread compresses again.
    return writeFileAtomically(path, std::get<EncodedPicture>(encoded).bytes(), Durability::Transient);
}

std::optional<TranslatedText> writePictureFileVia(const QImage &picture, const QString &tempPath,
                                                  const QString &finalPath, int jpegQuality)
{
    // The final path decides the format and appears in the encoding messages: with "x.tmp" as the
    // temporary and "x.jpg" as the final name, the data is JPEG.
    auto encoded = encodePicture(picture, finalPath, jpegQuality);
    if (auto *problem = std::get_if<TranslatedText>(&encoded))
        return *problem;
    return writeFileVia(tempPath, finalPath, std::get<EncodedPicture>(encoded).bytes());
}

std::variant<QByteArray, QString> encodeJpeg(const QImage &picture, int jpegQuality)
{
    if (picture.isNull())
        return Failure::noPicture().german;
    auto jpeg = threadJpegCompressor().compress(picture, jpegQuality);
    if (auto *problem = std::get_if<TranslatedText>(&jpeg))
        return problem->german;
    // Copied out, as the next compression on this thread overwrites the buffer.
    return std::get<QByteArrayView>(jpeg).toByteArray();
}

std::optional<QImage> readPictureFile(const QString &path, TranslatedText *error)
{
    // Stores the message only if the caller wants one; on success, error is left untouched.
    auto fail = [&](const TranslatedText &reason) -> std::optional<QImage> {
        if (error)
            *error = Failure::notRead(path, reason);
        return std::nullopt;
    };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TranslatedText::unchanged(file.errorString()));

    // The check only peeks, so the file is still at its start for the QImageReader below.
    if (startsAsJpeg(file)) {
        // The defaults mean full size, Format_RGB888, and a file that ends early accepted with a
        // grey rest.
        auto decoded = decodeJpegFile(file, JpegDecoding{});
        if (auto *problem = std::get_if<TranslatedText>(&decoded))
            return fail(*problem);
        return std::get<QImage>(std::move(decoded));
    }

    QImageReader reader(&file);
    QImage picture = reader.read();
    if (picture.isNull())
        return fail(TranslatedText::unchanged(reader.errorString()));
    // Brings whatever format the reader chose to the one the JPEG branch delivers.
    return picture.convertToFormat(QImage::Format_RGB888);
}

} // namespace vorlinex
