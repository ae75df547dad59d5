/*
 * Decodes picture files either scaled down to a box or whole. Both public readers go through
 * decodeFile(), which sends JPEG data to TurboJPEG and the rest to Qt, chosen by the file's
 * content and not its name. An empty box stands for the whole picture. A failure travels as a null
 * picture with a reason, from which the public functions build their message.
 */
#include "image/thumbnail.h"

#include "image/jpeg_decoding.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <turbojpeg.h>

namespace vorlinex {

namespace {

struct Decoded {
    QImage picture;
    QString reason; // why there is no picture
};

QSize fittedSize(QSize pictureSize, QSize box)
{
    if (pictureSize.width() <= box.width() && pictureSize.height() <= box.height())
        return pictureSize;
    // Rounding can take the short side to 0: 4000 x 10 fitted into 100 x 100 would be 100 x 0, so
    // each side is held at 1 or more.
    return pictureSize.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

Decoded decodeWithQt(QFile &file, QSize box)
{
    QImageReader reader(&file);
    if (!reader.canRead())
        return {{}, QStringLiteral("kein Bild in einem bekannten Format")};
    // A format that does not report its size up front is read whole here; decodeThumbnail() then
    // scales it down.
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
    if (!startsAsJpeg(file))
        return decodeWithQt(file, box);
    JpegDecoding how;
    how.format = QImage::Format_RGB32;
    if (!box.isEmpty())
        how.scaleFor = [box](QSize pictureSize) { return thumbnailScaleDenominator(pictureSize, box); };
    // Without this, how a cut-off file is treated would be left to the default of JpegDecoding.
    how.truncatedIsError = true;
    auto decoded = decodeJpegFile(file, how);
    // Only logged: in its German form.
    if (auto *reason = std::get_if<TranslatedText>(&decoded))
        return {{}, reason->german};
    return {std::get<QImage>(std::move(decoded)), {}};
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
    // Filled on the first call and kept, so the plugin list is not queried for every file name.
    static const QList<QByteArray> qtSuffixes = QImageReader::supportedImageFormats();
    return ownSuffixes.contains(suffix) || qtSuffixes.contains(suffix);
}

int thumbnailScaleDenominator(QSize pictureSize, QSize box)
{
    // A 1000 x 750 picture in a 200 x 200 box needs 200 x 150. At 1/8 it is 125 x 94, too small;
    // at 1/4 it is 250 x 188, so 4 is returned.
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
    // The JPEG scale only comes near the box, so the rest is done here: 250 x 188 becomes 200 x
    // 150. The target already has the right proportions.
    const QSize target = fittedSize(decoded.picture.size(), box);
    // A member is not moved implicitly on return, hence the std::move.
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
