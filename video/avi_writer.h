#pragma once

// One AVI file with one video stream, written through FFmpeg: every frame a
// key frame, the nominal frame rate given at creation, the compressor named
// by its code (see compressors.h). Uncompressed frames are 24-bit bitmaps
// stored bottom-up, the row order AVI players expect of them. Past 1 GiB the
// file continues in OpenDML form, so long recordings stay playable.

#include "video/video_writer.h"

namespace vorlinex {

class AviWriter final : public VideoWriter {
public:
    AviWriter();
    // Closes an open file.
    ~AviWriter() override;
    AviWriter(const AviWriter &) = delete;
    AviWriter &operator=(const AviWriter &) = delete;

    // A code without an encoder here gives uncompressed frames. Every frame
    // is encoded as it comes, whatever the flow.
    std::optional<TranslatedText> open(const QString &path, int framesPerSecond, const QString &code,
                                       const CompressorOptions &options = {},
                                       FrameFlow flow = FrameFlow::Sparse) override;
    bool isOpen() const override;

    // An encoder that refuses the first frame's size is replaced by
    // uncompressed frames. The frames a later position skips are empty
    // entries of a few bytes, which players take as the frame before.
    std::optional<TranslatedText> append(const QImage &frame, std::optional<qint64> position = std::nullopt) override;

    std::optional<TranslatedText> flush() override;

    // Writes the index and closes the file. A file closed before its first
    // frame stays empty.
    std::optional<TranslatedText> close() override;

    QString path() const override;
    // The code the frames are written with: the one asked for, or "DIB ".
    QString writtenCode() const;
    QSize frameSize() const override;
    qint64 frameCount() const override;

private:
    struct File;
    std::unique_ptr<File> file_;
};

} // namespace vorlinex
