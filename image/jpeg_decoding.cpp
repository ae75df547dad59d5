#include "image/jpeg_decoding.h"

#include <QImageReader>

#include <memory>
#include <turbojpeg.h>

namespace vorlinex {

namespace {

struct TjHandleDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

// Made afresh after a failure, since a handle can keep the state of a
// broken file's error.
TjHandle &threadDecompressor()
{
    thread_local TjHandle handle{tjInitDecompress()};
    return handle;
}

// The reasons of our own, in the catalogue's context "vorlinex::JpegDecoding".
struct DecodingProblem {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::JpegDecoding)
public:
    static TranslatedText unsupportedSize(int width, int height)
    {
        return translatedText(tr, QT_TR_NOOP("Bildgröße %1 x %2 wird nicht unterstützt"), width, height);
    }
    static TranslatedText noMemory(int width, int height)
    {
        return translatedText(tr, QT_TR_NOOP("kein Speicher für ein Bild von %1 x %2"), width, height);
    }
    static TranslatedText truncated() { return translatedText(tr, QT_TR_NOOP("die Bilddaten sind unvollständig")); }
};

std::variant<QImage, TranslatedText> decodeWith(tjhandle handle, const uchar *data, qsizetype size,
                                                const JpegDecoding &how)
{
    if (!handle)
        return turboJpegError(nullptr);
    const auto length = static_cast<unsigned long>(size);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, data, length, &width, &height, &subsampling, &colorspace) != 0)
        return turboJpegError(handle);

    const bool wide = how.format == QImage::Format_RGB32;
    // The same ceiling Qt's readers apply, so no file can ask for more memory than they would.
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    if (width <= 0 || height <= 0 || (limitBytes > 0 && qint64(width) * height * (wide ? 4 : 3) > limitBytes))
        return DecodingProblem::unsupportedSize(width, height);

    const tjscalingfactor scale{1, how.scaleFor ? how.scaleFor(QSize(width, height)) : 1};
    QImage picture(TJSCALED(width, scale), TJSCALED(height, scale), how.format);
    if (picture.isNull())
        return DecodingProblem::noMemory(width, height);
    const int pixelFormat = !wide ? TJPF_RGB : Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB;
    const int flags = TJFLAG_LIMITSCANS | (how.scaleFor ? TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE : 0);
    if (tjDecompress2(handle, data, length, picture.bits(), picture.width(), int(picture.bytesPerLine()),
                      picture.height(), pixelFormat, flags)
        != 0) {
        const TranslatedText message = turboJpegError(handle);
        // Stray bytes after the data are only a warning and the picture is
        // whole, as other decoders show such files too; a file that ends early
        // (a broken copy, a full disk) is only a warning as well.
        if (how.truncatedIsError && message.german.contains(QLatin1String("Premature end")))
            return DecodingProblem::truncated();
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return message;
    }
    return picture;
}

} // namespace

TranslatedText turboJpegError(void *handle)
{
    return TranslatedText::unchanged(QString::fromLocal8Bit(tjGetErrorStr2(handle)));
}

bool startsAsJpeg(QFile &file)
{
    return file.peek(3) == QByteArrayView("\xFF\xD8\xFF");
}

std::variant<QImage, TranslatedText> decodeJpegFile(QFile &file, const JpegDecoding &how)
{
    qsizetype size = file.size();
    const uchar *data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar *>(copy.constData());
        size = copy.size();
    }
    auto decoded = decodeWith(threadDecompressor().get(), data, size, how);
    if (std::holds_alternative<TranslatedText>(decoded))
        threadDecompressor().reset(tjInitDecompress());
    return decoded;
}

} // namespace vorlinex
