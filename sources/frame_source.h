#pragma once

// One still frame from the active source: the web page, the video device or
// the desktop. A grab may hand control back to the event loop while it waits.

#include "base/translated_text.h"

#include <QImage>
#include <QString>

namespace vorlinex {

class FrameSource {
public:
    virtual ~FrameSource() = default;
    // The frame, or a null image with the reason in `error`.
    virtual QImage grabFrame(TranslatedText &error) = 0;
};

} // namespace vorlinex
