#pragma once

// A recording file of one video stream at a constant frame rate. The file's
// name chooses how it is written: ".mp4" and ".mkv" (in any letter case) are
// H.264 in MP4 or Matroska, which any browser plays; every other name is an
// AVI with the compressor asked for.
//
// Not thread-safe: one thread at a time, handed over under a lock.

#include "base/translated_text.h"
#include "video/compressor_options.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>

namespace vorlinex {

enum class VideoContainer { Avi, Mp4, Matroska };

// The container a recording of this name is written in.
VideoContainer videoContainer(const QString &path);

// Whether a recording of this name is H.264, whatever the compressor list says.
inline bool recordsH264(const QString &path)
{
    return videoContainer(path) != VideoContainer::Avi;
}

// How a recording's frames come. A steady stream (a device's frames, a clip)
// lets an encoder look ahead and work on several frames at once, holding up
// to a second of them back until the next ones come. Single pictures minutes
// apart (the capture video) must each be in the file at the next flush, so
// their encoder holds nothing back.
enum class FrameFlow { Steady, Sparse };

class VideoWriter {
public:
    virtual ~VideoWriter() = default;

    // Closes an open file, deletes an existing file of that name and creates
    // the new one. The stream takes its frame size from the first frame.
    // `code` names the AVI compressor (see compressors.h); `options` are used
    // where the encoder has them. Returns std::nullopt on success, else a
    // message naming the path.
    virtual std::optional<TranslatedText> open(const QString &path, int framesPerSecond, const QString &code,
                                               const CompressorOptions &options = {},
                                               FrameFlow flow = FrameFlow::Sparse) = 0;
    virtual bool isOpen() const = 0;

    // Appends one frame (any QImage format; Format_RGB888 needs no
    // conversion). The first frame fixes the frame size, later frames of
    // another size are scaled to it. Does nothing when no file is open.
    //
    // The frame is shown from `position` on, counted in frame times from the
    // start of the file; the frame times from the previous frame up to it
    // show that one again, 60000 at most. Without a position, before the next
    // free one, and always for the first frame, it is the next free one.
    virtual std::optional<TranslatedText> append(const QImage &frame,
                                                 std::optional<qint64> position = std::nullopt) = 0;

    // Hands what was written to the system, so that a process killed later
    // leaves a file readable up to here.
    virtual std::optional<TranslatedText> flush() = 0;

    // Finishes and closes the file; does nothing when none is open.
    virtual std::optional<TranslatedText> close() = 0;

    virtual QString path() const = 0;
    virtual QSize frameSize() const = 0;
    // The frame times written, repeats included.
    virtual qint64 frameCount() const = 0;
};

// A closed writer for a file of this name.
std::unique_ptr<VideoWriter> makeVideoWriter(const QString &path);

} // namespace vorlinex
