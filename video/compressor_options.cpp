#include "video/compressor_options.h"

#include "base/atomic_file.h"
#include "base/ini_file.h"

#include <QDir>
#include <QStringList>

namespace vorlinex {

namespace {

const QString kQualityKey = QStringLiteral("Quality");

// The codes written through FFmpeg's MPEG-4 encoders, which take a fixed quantiser scale.
bool isMpeg4Code(const QString &code)
{
    static const QStringList codes{QStringLiteral("divx"), QStringLiteral("ffds"), QStringLiteral("xvid"),
                                   QStringLiteral("mp42")};
    return codes.contains(code);
}

} // namespace

bool hasCompressorOptions(const QString &code)
{
    return isMpeg4Code(code);
}

CompressorOptions loadCompressorOptions(const QString &path, const QString &code)
{
    CompressorOptions options;
    IniFile file;
    if (!hasCompressorOptions(code) || !file.load(path))
        return options;
    const int quality = file.readInteger(code, kQualityKey, options.quality);
    if (quality >= kBestCompressorQuality && quality <= kLowestCompressorQuality)
        options.quality = quality;
    return options;
}

std::optional<QString> saveCompressorOptions(const QString &path, const QString &code, const CompressorOptions &options)
{
    IniFile file;
    // A file that exists but cannot be read is not replaced: it may hold the other compressors' settings.
    if (!file.load(path) || !file.writeInteger(code, kQualityKey, options.quality))
        return QStringLiteral("Kompressor-Einstellungen lassen sich nicht speichern: %1")
            .arg(QDir::toNativeSeparators(path));
    return writeFileAtomically(path, file.toBytes(), Durability::Lasting);
}

} // namespace vorlinex
