/*
 * Picks the writer from the container that the file name's ending gives, so the two choices cannot
 * disagree.
 */
#include "video/video_writer.h"

#include "video/avi_writer.h"
#include "video/h264_writer.h"

namespace vorlinex {

VideoContainer videoContainer(const QString &path)
{
    if (path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive))
        return VideoContainer::Mp4;
    if (path.endsWith(QLatin1String(".mkv"), Qt::CaseInsensitive))
        return VideoContainer::Matroska;
    // Only the very end counts: "a.mp4.bak" or an empty name lands here.
    return VideoContainer::Avi;
}

std::unique_ptr<VideoWriter> makeVideoWriter(const QString &path)
{
    if (recordsH264(path))
        return std::make_unique<H264Writer>();
    return std::make_unique<AviWriter>();
}

} // namespace vorlinex
