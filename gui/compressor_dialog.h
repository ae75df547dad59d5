#pragma once

// The settings of one compressor ("Kompressor einstellen"), for compressors
// whose encoder has any (see video/compressor_options.h).

#include "video/compressor_options.h"

#include <QString>

#include <optional>

class QWidget;

namespace vorlinex {

// Shows the compressor's settings modally; the changed settings with OK,
// nothing when the dialog is cancelled or closed.
std::optional<CompressorOptions> editCompressorOptions(const QString &compressorName, const CompressorOptions &options,
                                                       QWidget *parent);

} // namespace vorlinex
