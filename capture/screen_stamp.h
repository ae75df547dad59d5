#pragma once

// The text stamp's font as the settings give it, measured on the screen the
// station runs on: the still pictures and the device's video frames carry
// the same stamp.

#include "image/text_stamp.h"
#include "settings/station_settings.h"

namespace vorlinex {

StampFont stampFontFromSettings(const TextStampSettings &text);

// The character height of a size in points on the primary screen (96 dpi without one).
int screenStampCharacterHeight(int pointSize);

} // namespace vorlinex
