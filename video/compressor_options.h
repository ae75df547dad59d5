#pragma once

// The settings a compressor's encoder offers, kept per compressor code in a
// small file of their own beside the settings file: like a compressor's own
// configuration, they belong to the compressor and apply to every recording
// made with it, whichever file or dialog asked for that compressor.

#include "base/station_files.h"
#include "base/translated_text.h"

#include <QString>

#include <optional>

namespace vorlinex {

// The file of the compressor settings in the station folder.
inline const QString kCompressorOptionsFileName = stationFileName(StationFile::CompressorOptions);

// FFmpeg's fixed quantiser scale of the MPEG-4 encoders: 1 is the best
// picture, 31 the smallest file.
inline constexpr int kBestCompressorQuality = 1;
inline constexpr int kLowestCompressorQuality = 31;
// Good pictures at a fraction of the uncompressed size.
inline constexpr int kDefaultCompressorQuality = 3;

// The H.264 writer's constant rate factor: 0 is lossless, 51 the smallest
// file; 23 looks good at a modest size.
inline constexpr int kBestH264Crf = 0;
inline constexpr int kLowestH264Crf = 51;
inline constexpr int kDefaultH264Crf = 23;

// The H.264 settings are kept under this name, beside the compressors' codes;
// every MP4 or Matroska recording uses them, whatever the compressor list says.
inline const QString kH264Code = QStringLiteral("H264");

struct CompressorOptions {
    int quality = kDefaultCompressorQuality; // the compressor's
    int crf = kDefaultH264Crf;               // the H.264 writer's
    bool operator==(const CompressorOptions &) const = default;
};

// Whether the code's encoder has settings to offer. The MPEG-4 encoders take
// a quality and H.264 a rate factor; the Cinepak and Video 1 encoders have
// neither a quality nor a bit rate, and uncompressed frames have nothing to set.
bool hasCompressorOptions(const QString &code);

// The stored settings for a recording with the code's compressor: its quality
// where it takes one, and the H.264 rate factor for a recording that is
// written as H.264 instead. A missing, unreadable or damaged file, or a value
// out of range, gives the defaults.
CompressorOptions loadCompressorOptions(const QString &path, const QString &code);

// Stores the code's own setting (kH264Code: the rate factor; any other code:
// the quality), keeping everything else; the file is replaced whole or not
// at all. Returns a message naming the file when it cannot be written.
std::optional<TranslatedText> saveCompressorOptions(const QString &path, const QString &code,
                                                    const CompressorOptions &options);

} // namespace vorlinex
