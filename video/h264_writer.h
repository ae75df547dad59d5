#pragma once

// One H.264 stream in MP4 or Matroska, by the file's name (see
// videoContainer()), written through FFmpeg's libx264 at the constant
// quality of the H.264 settings: a file any browser plays. The MP4 is
// fragmented, and flush() closes the fragment (in Matroska the cluster) it
// has begun, so that a process killed at any time leaves a file that plays up
// to the last flush.

#include "video/video_writer.h"

namespace vorlinex {

class H264Writer final : public VideoWriter {
public:
    H264Writer();
    // Closes an open file.
    ~H264Writer() override;
    H264Writer(const H264Writer &) = delete;
    H264Writer &operator=(const H264Writer &) = delete;

    // The compressor's code is not used: the frames are always H.264, at the
    // rate factor of `options`. A steady flow at a rate that leaves the
    // encoder room to look ahead within a second is encoded as fast as the
    // encoder can; every other recording frame by frame.
    std::optional<TranslatedText> open(const QString &path, int framesPerSecond, const QString &code,
                                       const CompressorOptions &options = {},
                                       FrameFlow flow = FrameFlow::Sparse) override;
    bool isOpen() const override;

    // The frame size is the first frame's, each side made even (the encoder's
    // colour planes are half as wide and high). The frames a later position
    // skips are the frame before encoded again, so the stream keeps its
    // constant rate.
    std::optional<TranslatedText> append(const QImage &frame, std::optional<qint64> position = std::nullopt) override;

    std::optional<TranslatedText> flush() override;

    // Writes the trailer and closes the file. A file closed before its first
    // frame stays empty.
    std::optional<TranslatedText> close() override;

    QString path() const override;
    QSize frameSize() const override;
    qint64 frameCount() const override;

private:
    struct File;
    std::unique_ptr<File> file_;
};

} // namespace vorlinex
