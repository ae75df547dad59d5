/*
 * Links compressor names, four-character codes and FFmpeg encoders through two tables. The first
 * turns a platform's name into a code and sets the order of the installed names; the second turns
 * a code into encoder, pixel format and stream tag. Whether a compressor counts as installed is
 * decided by asking FFmpeg for the mapped encoder at run time. The dialog's list goes through the
 * first table alone, so an entry there does not imply an encoder.
 */
#include "video/compressors.h"

#include "video/encoders.h"

#include <array>

namespace vorlinex {

namespace {

struct KnownCompressor {
    // Decoded as UTF-8 wherever it is read, because the Indeo names contain a registered sign.
    const char *name;
    const char *code;
};

// The compressors of the settings dialog, in the order it lists them.
constexpr std::array kKnownCompressors{
    KnownCompressor{"Cinepak Codec by Radius", "cvid"},
    KnownCompressor{"DivX 6.8.5 Codec", "divx"},
    KnownCompressor{"ffdshow Video Codec", "ffds"},
    KnownCompressor{"Ligos Indeo\u00ae Video 3.2", "iv32"},
    KnownCompressor{"Ligos Indeo\u00ae Video 4.5", "iv41"},
    KnownCompressor{"Ligos Indeo\u00ae Video 5.11", "iv50"},
    KnownCompressor{"Microsoft MPEG-4 Video Codec V2", "mp42"},
    KnownCompressor{"Microsoft MPEG-4 Video Codec V1", "mpg4"},
    KnownCompressor{"Microsoft Video 1", "msvc"},
    KnownCompressor{"Xvid MPEG-4 Codec", "xvid"},
    KnownCompressor{"Helix YV12 YUV Codec", "yv12"},
};

constexpr const char *kDivxCode = "divx";

// The first character lands in the lowest byte, so a little-endian write puts the four in reading
// order: X, V, I, D gives 0x44495658. The uchar casts keep a negative char from spreading its sign
// bits over the other bytes.
std::uint32_t fourCc(char a, char b, char c, char d)
{
    return std::uint32_t(uchar(a)) | std::uint32_t(uchar(b)) << 8 | std::uint32_t(uchar(c)) << 16
        | std::uint32_t(uchar(d)) << 24;
}

} // namespace

QString knownCompressorCode(const QString &name)
{
    for (const KnownCompressor &known : kKnownCompressors) {
        const QString knownName = QString::fromUtf8(known.name);
        // The codes are plain char pointers, hence qstrcmp for their contents. A DivX name may
        // carry extra text before or after the known one; any other name must be equal in full,
        // case included.
        const bool matches = qstrcmp(known.code, kDivxCode) == 0 ? name.contains(knownName) : name == knownName;
        if (matches)
            return QString::fromLatin1(known.code);
    }
    return {};
}

std::optional<VideoEncoder> videoEncoder(const QString &code)
{
    struct Mapping {
        const char *code;
        const char *encoder;
        AVPixelFormat pixelFormat;
        std::uint32_t tag;
        bool swapChroma;
    };
    // The MPEG-4 variants share one encoder and differ by tag only. FFmpeg has
    // no encoder for the first Microsoft MPEG-4 version or for Indeo.
    static const std::array kMappings{
        Mapping{"DIB ", "rawvideo", AV_PIX_FMT_BGR24, 0, false},
        Mapping{"cvid", "cinepak", AV_PIX_FMT_RGB24, fourCc('c', 'v', 'i', 'd'), false},
        Mapping{"divx", "mpeg4", AV_PIX_FMT_YUV420P, fourCc('D', 'I', 'V', 'X'), false},
        Mapping{"ffds", "mpeg4", AV_PIX_FMT_YUV420P, fourCc('F', 'F', 'D', 'S'), false},
        Mapping{"xvid", "mpeg4", AV_PIX_FMT_YUV420P, fourCc('X', 'V', 'I', 'D'), false},
        Mapping{"mp42", "msmpeg4v2", AV_PIX_FMT_YUV420P, fourCc('M', 'P', '4', '2'), false},
        Mapping{"mpg4", "msmpeg4v1", AV_PIX_FMT_YUV420P, fourCc('M', 'P', 'G', '4'), false},
        Mapping{"msvc", "msvideo1", AV_PIX_FMT_RGB555LE, fourCc('M', 'S', 'V', 'C'), false},
        Mapping{"yv12", "rawvideo", AV_PIX_FMT_YUV420P, fourCc('Y', 'V', '1', '2'), true},
    };
    for (const Mapping &m : kMappings) {
        if (code != QLatin1String(m.code))
            continue;
        // A mapping alone is not enough: an FFmpeg built without this encoder gives no result,
        // just as an unlisted code does.
        const AVCodec *codec = avcodec_find_encoder_by_name(m.encoder);
        if (!codec)
            return std::nullopt;
        return VideoEncoder{codec, m.pixelFormat, m.tag, m.swapChroma};
    }
    return std::nullopt;
}

bool hasEncoder(const QString &code)
{
    return videoEncoder(code).has_value();
}

QStringList installedCompressorNames()
{
    QStringList names;
    for (const KnownCompressor &known : kKnownCompressors) {
        // The Indeo entries have no mapping and therefore drop out here on every system.
        if (hasEncoder(QString::fromLatin1(known.code)))
            names << QString::fromUtf8(known.name);
    }
    return names;
}

CompressorList compressorList(const QStringList &platformNames)
{
    // Names and codes start with one entry each and grow together, so an index into one is valid
    // for the other.
    CompressorList list{{kNoCompressionName}, {kUncompressedCode}};
    for (const QString &name : platformNames) {
        // Tested before adding, and the first entry counts: at most 24 platform names fit into the
        // 25 slots. Unknown names use up none.
        if (list.names.size() == kCompressorSlots)
            break;
        const QString code = knownCompressorCode(name);
        if (code.isEmpty())
            continue;
        list.names << name;
        list.codes << code;
    }
    return list;
}

} // namespace vorlinex
