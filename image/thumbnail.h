#pragma once

// Small pictures of picture files for the picture browser. A JPEG is decoded
// by TurboJPEG at a reduced scale (the picture is never decoded whole, unless
// it is hardly larger than the thumbnail); other formats through Qt's readers
// with a scaled size. Safe to call on any thread.

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace vorlinex {

// Whether a file's name says it holds a picture the station can read: the
// JPEG and PNG names of its own coders, and every format Qt reads.
bool isPictureFileName(const QString &fileName);

// The scale TurboJPEG decodes a JPEG of pictureSize at for a thumbnail of
// box: the smallest of 1/8, 1/4, 1/2 and 1 that still covers the picture
// fitted into box. Returned as the denominator (8, 4, 2 or 1).
int thumbnailScaleDenominator(QSize pictureSize, QSize box);

// The picture fitted into box (never enlarged), as Format_RGB32; a null
// image and, when error is given, a message naming the path when the file
// cannot be decoded (empty, truncated, or no picture).
QImage decodeThumbnail(const QString &path, QSize box, QString *error = nullptr);

// The whole picture for the large view, with the same judgement as the
// thumbnail: a truncated JPEG counts as unreadable.
std::optional<QImage> readWholePicture(const QString &path, QString *error = nullptr);

} // namespace vorlinex
