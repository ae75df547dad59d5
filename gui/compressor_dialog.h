#pragma once

// The settings of one compressor ("Kompressor einstellen"), for compressors
// whose encoder has any, H.264 among them (see video/compressor_options.h).

#include "video/compressor_options.h"

#include <QString>

#include <optional>

class QWidget;

namespace vorlinex {

// Shows the settings of the code's compressor modally: the quality, or the
// rate factor for kH264Code. The changed settings with OK, nothing when the
// dialog is cancelled or closed.
std::optional<CompressorOptions> editCompressorOptions(const QString &compressorName, const QString &code,
                                                       const CompressorOptions &options, QWidget *parent);

} // namespace vorlinex
