#pragma once

// JPEG files decoded by TurboJPEG, for the picture chain and for the picture
// browser alike, on one decompressor per thread kept for the thread's life:
// the browser decodes thousands of files in a row on each of its workers.

#include "base/translated_text.h"

#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <variant>

namespace vorlinex {

// TurboJPEG's text for the handle's last error (for no handle, the last
// error of any), the same in every language as the library gives it.
TranslatedText turboJpegError(void *handle);

// Whether the open file starts with a JPEG start-of-image marker: a picture
// is told by its content, not by its name.
bool startsAsJpeg(QFile &file);

struct JpegDecoding {
    // Format_RGB888 or Format_RGB32.
    QImage::Format format = QImage::Format_RGB888;
    // The scale denominator (8, 4, 2 or 1) for the picture's full size; the
    // reduced picture is decoded with the faster transforms, whose difference
    // it does not show. Unset: the whole picture, exactly.
    std::function<int(QSize)> scaleFor;
    // A file that ends early decodes with a grey rest; set, it is unreadable.
    bool truncatedIsError = false;
};

// The picture of an open JPEG file, or why there is none.
std::variant<QImage, TranslatedText> decodeJpegFile(QFile &file, const JpegDecoding &how);

} // namespace vorlinex
