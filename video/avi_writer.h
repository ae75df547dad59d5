#pragma once

// One AVI file with one video stream, written through FFmpeg: every frame a
// key frame, the nominal frame rate given at creation, the compressor named
// by its code (see compressors.h). Uncompressed frames are 24-bit bitmaps
// stored bottom-up, the row order AVI players expect of them. Past 1 GiB the
// file continues in OpenDML form, so long recordings stay playable.
//
// Not thread-safe: one thread at a time, handed over under a lock.

#include "video/compressor_options.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace vorlinex {

class AviWriter {
public:
    AviWriter();
    // Closes an open file.
    ~AviWriter();
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // Closes an open file, deletes an existing file of that name and creates
    // the new one. The stream takes its frame size from the first frame. A
    // code without an encoder here gives uncompressed frames; `options` are
    // used where its encoder has them. Returns std::nullopt on success, else
    // a message naming the path.
    std::optional<QString> open(const QString &path, int framesPerSecond, const QString &code,
                                const CompressorOptions &options = {});
    bool isOpen() const;

    // Appends one frame (any QImage format; Format_RGB888 needs no
    // conversion). The first frame fixes the frame size, later frames of
    // another size are scaled to it. An encoder that refuses the frame size
    // is replaced by uncompressed frames. Does nothing when no file is open.
    //
    // The frame is shown from `position` on, counted in frame times from the
    // start of the file; the frame times from the previous frame up to it show
    // that one again, as empty entries of a few bytes, 60000 at most. Without
    // a position, before the next free one, and always for the first frame,
    // it is the next free one.
    std::optional<QString> append(const QImage &frame, std::optional<qint64> position = std::nullopt);

    // Hands what was written to the system, so that a process killed later
    // leaves a file readable up to here.
    std::optional<QString> flush();

    // Writes the index and closes the file; does nothing when none is open.
    // A file closed before its first frame stays empty.
    std::optional<QString> close();

    QString path() const;
    // The code the frames are written with: the one asked for, or "DIB ".
    QString writtenCode() const;
    QSize frameSize() const;
    // The frame times written, repeats included.
    qint64 frameCount() const;

private:
    struct File;
    std::unique_ptr<File> file_;
};

} // namespace vorlinex
