#include "image/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <memory>
#include <turbojpeg.h>

namespace vorlinex {

namespace {

struct TjHandleDeleter {
    void operator()(void *handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleDeleter>;

// One decompressor per thread for the thread's life: the browser decodes
// thousands of files in a row on each worker. After a failure it is made
// afresh, since a handle can keep the state of a broken file's error.
TjHandle &threadDecompressor()
{
    thread_local TjHandle handle{tjInitDecompress()};
    return handle;
}

struct Decoded {
    QImage picture;
    QString reason; // why there is no picture
};

QSize fittedSize(QSize pictureSize, QSize box)
{
    if (pictureSize.width() <= box.width() && pictureSize.height() <= box.height())
        return pictureSize;
    return pictureSize.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// A picture the readers would refuse anyway must not make us allocate it.
bool tooLarge(qint64 width, qint64 height)
{
    const qint64 limitBytes = qint64(QImageReader::allocationLimit()) * 1024 * 1024;
    return limitBytes > 0 && width * height * 4 > limitBytes;
}

// box empty: the whole picture.
Decoded decodeJpegWith(tjhandle handle, const uchar *data, qsizetype size, QSize box)
{
    if (!handle)
        return {{}, QString::fromLocal8Bit(tjGetErrorStr2(nullptr))};
    const auto length = static_cast<unsigned long>(size);
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(handle, data, length, &width, &height, &subsampling, &colorspace) != 0)
        return {{}, QString::fromLocal8Bit(tjGetErrorStr2(handle))};
    if (width <= 0 || height <= 0 || tooLarge(width, height))
        return {{}, QStringLiteral("Bildgröße %1 x %2 wird nicht unterstützt").arg(width).arg(height)};

    const int denominator = box.isEmpty() ? 1 : thumbnailScaleDenominator(QSize(width, height), box);
    const tjscalingfactor scale{1, denominator};
    QImage picture(TJSCALED(width, scale), TJSCALED(height, scale), QImage::Format_RGB32);
    if (picture.isNull())
        return {{}, QStringLiteral("kein Speicher für ein Bild von %1 x %2").arg(width).arg(height)};
    // A thumbnail does not show the difference the exact transform makes.
    const int flags = TJFLAG_LIMITSCANS | (box.isEmpty() ? 0 : TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE);
    if (tjDecompress2(handle, data, length, picture.bits(), picture.width(), int(picture.bytesPerLine()),
                      picture.height(), Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TJPF_BGRX : TJPF_XRGB, flags)
        != 0) {
        const QString message = QString::fromLocal8Bit(tjGetErrorStr2(handle));
        // Stray bytes after the data are only a warning and the picture is whole; a file
        // that ends early (a broken copy, a full disk) is only a warning too, but has a grey rest.
        if (message.contains(QLatin1String("Premature end")))
            return {{}, QStringLiteral("die Bilddaten sind unvollständig")};
        if (tjGetErrorCode(handle) != TJERR_WARNING)
            return {{}, message};
    }
    return {std::move(picture), {}};
}

Decoded decodeJpeg(const uchar *data, qsizetype size, QSize box)
{
    Decoded decoded = decodeJpegWith(threadDecompressor().get(), data, size, box);
    if (decoded.picture.isNull())
        threadDecompressor().reset(tjInitDecompress());
    return decoded;
}

Decoded decodeWithQt(QFile &file, QSize box)
{
    QImageReader reader(&file);
    if (!reader.canRead())
        return {{}, QStringLiteral("kein Bild in einem bekannten Format")};
    const QSize size = reader.size();
    if (!box.isEmpty() && size.isValid())
        reader.setScaledSize(fittedSize(size, box));
    QImage picture = reader.read();
    if (picture.isNull())
        return {{}, reader.errorString()};
    return {picture.convertToFormat(QImage::Format_RGB32), {}};
}

Decoded decodeFile(const QString &path, QSize box)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString()};
    if (file.size() == 0)
        return {{}, QStringLiteral("die Datei ist leer")};
    // Decided by content, not by name: a JPEG is recognised by its start-of-image marker.
    if (file.peek(3) != QByteArrayView("\xFF\xD8\xFF"))
        return decodeWithQt(file, box);
    qsizetype size = file.size();
    const uchar *data = file.map(0, size);
    QByteArray copy;
    if (!data) {
        copy = file.readAll();
        data = reinterpret_cast<const uchar *>(copy.constData());
        size = copy.size();
    }
    return decodeJpeg(data, size, box);
}

QString readFailure(const QString &path, const QString &reason)
{
    return QStringLiteral("Bild \"%1\" konnte nicht gelesen werden: %2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

bool isPictureFileName(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot < 0 || dot == fileName.size() - 1)
        return false;
    const QByteArray suffix = QStringView(fileName).mid(dot + 1).toLatin1().toLower();
    static const QList<QByteArray> ownSuffixes{"jpg", "jpeg", "jpe", "jif", "png"};
    static const QList<QByteArray> qtSuffixes = QImageReader::supportedImageFormats();
    return ownSuffixes.contains(suffix) || qtSuffixes.contains(suffix);
}

int thumbnailScaleDenominator(QSize pictureSize, QSize box)
{
    const QSize needed = fittedSize(pictureSize, box);
    for (int denominator : {8, 4, 2}) {
        const tjscalingfactor scale{1, denominator};
        if (TJSCALED(pictureSize.width(), scale) >= needed.width()
            && TJSCALED(pictureSize.height(), scale) >= needed.height())
            return denominator;
    }
    return 1;
}

QImage decodeThumbnail(const QString &path, QSize box, QString *error)
{
    Decoded decoded = decodeFile(path, box);
    if (decoded.picture.isNull()) {
        if (error)
            *error = readFailure(path, decoded.reason);
        return {};
    }
    const QSize target = fittedSize(decoded.picture.size(), box);
    if (decoded.picture.size() == target)
        return std::move(decoded.picture);
    return decoded.picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QImage> readWholePicture(const QString &path, QString *error)
{
    Decoded decoded = decodeFile(path, QSize());
    if (decoded.picture.isNull()) {
        if (error)
            *error = readFailure(path, decoded.reason);
        return std::nullopt;
    }
    return std::move(decoded.picture);
}

} // namespace vorlinex
