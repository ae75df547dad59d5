/*
 * Reads and writes encoder settings in an INI file with one section per compressor code. Loading
 * starts from the defaults and lets only an in-range stored value replace one, so the caller gets
 * usable numbers whatever the file holds. Saving loads the file first, changes one key in memory
 * and then writes the whole of it back.
 */
#include "video/compressor_options.h"

#include "base/atomic_file.h"
#include "base/ini_file.h"

#include <QDir>
#include <QStringList>

namespace vorlinex {

namespace {

const QString kQualityKey = QStringLiteral("Quality");
const QString kCrfKey = QStringLiteral("CRF");

// The codes written through FFmpeg's MPEG-4 encoders, which take a fixed quantiser scale.
bool isMpeg4Code(const QString &code)
{
    // The comparison is case-sensitive, so "DIVX" is not found here.
    static const QStringList codes{QStringLiteral("divx"), QStringLiteral("ffds"), QStringLiteral("xvid"),
                                   QStringLiteral("mp42")};
    return codes.contains(code);
}

// The message, in the catalogue's context "vorlinex::CompressorOptions".
struct Failure {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::CompressorOptions)
public:
    static TranslatedText notSaved(const QString &path)
    {
        return translatedText(tr, QT_TR_NOOP("Kompressor-Einstellungen lassen sich nicht speichern: %1"),
                              QDir::toNativeSeparators(path));
    }
};

} // namespace

bool hasCompressorOptions(const QString &code)
{
    return code == kH264Code || isMpeg4Code(code);
}

CompressorOptions loadCompressorOptions(const QString &path, const QString &code)
{
    CompressorOptions options;
    IniFile file;
    if (!file.load(path))
        return options;
    // Both bounds are inclusive and best is the smaller number: a stored rate factor of 51 is
    // taken, 52 leaves the 23 already in value.
    const auto read = [&file](const QString &section, const QString &key, int &value, int best, int lowest) {
        const int stored = file.readInteger(section, key, value);
        if (stored >= best && stored <= lowest)
            value = stored;
    };
    if (isMpeg4Code(code))
        read(code, kQualityKey, options.quality, kBestCompressorQuality, kLowestCompressorQuality);
    // Read whatever the code is, because a recording with any compressor may end up as H.264.
    read(kH264Code, kCrfKey, options.crf, kBestH264Crf, kLowestH264Crf);
    return options;
}

std::optional<TranslatedText> saveCompressorOptions(const QString &path, const QString &code,
                                                    const CompressorOptions &options)
{
    IniFile file;
    const bool h264 = code == kH264Code;
    // A file that exists but cannot be read is not replaced: it may hold the other compressors' settings.
    if (!file.load(path)
        || !file.writeInteger(code, h264 ? kCrfKey : kQualityKey, h264 ? options.crf : options.quality))
        return Failure::notSaved(path);
    // The bytes hold every loaded section along with the changed key, so replacing the file keeps
    // the other settings.
    return writeFileAtomically(path, file.toBytes(), Durability::Lasting);
}

} // namespace vorlinex
