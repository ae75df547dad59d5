#pragma once

// The settings a compressor's encoder offers, kept per compressor code in a
// small file of their own beside the settings file: like a compressor's own
// configuration, they belong to the compressor and apply to every recording
// made with it, whichever file or dialog asked for that compressor.

#include "base/station_files.h"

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

struct CompressorOptions {
    int quality = kDefaultCompressorQuality;
    bool operator==(const CompressorOptions &) const = default;
};

// Whether the code's encoder has settings to offer. The MPEG-4 encoders take
// a quality; the Cinepak and Video 1 encoders have neither a quality nor a
// bit rate, and uncompressed frames have nothing to set.
bool hasCompressorOptions(const QString &code);

// The stored settings of the code. A missing, unreadable or damaged file, or
// a value out of range, gives the defaults.
CompressorOptions loadCompressorOptions(const QString &path, const QString &code);

// Stores the settings of the code, keeping those of the other codes; the
// file is replaced whole or not at all. Returns a message naming the file
// when it cannot be written.
std::optional<QString> saveCompressorOptions(const QString &path, const QString &code,
                                             const CompressorOptions &options);

} // namespace vorlinex
