#pragma once

// Turns the active source's frame into the finished picture of the moment and,
// for a saving request, writes it to disk.

#include "base/clock.h"
#include "settings/station_settings.h"
#include "image/region.h"
#include "image/selection_file.h"
#include "capture/session_host.h"

#include <QImage>
#include <QString>
#include <array>

namespace vorlinex {

class CaptureSession;
class FrameSource;

class PictureProducer {
public:
    PictureProducer(const StationSettings &settings, CaptureSession &session, SessionHost &host,
                    const Clock &clock, const QString &programPath);

    void setSource(SourceKind kind, FrameSource *source);

    // One request; files are written only for the capture timer and the Save button.
    void CreatePicture(Sender sender);

    // The mask regions loaded into the preview; the mask tool edits them there.
    const Region &previewRegion() const { return previewRegion_; }
    void setPreviewRegion(const Region &region) { previewRegion_ = region; }

    // Names rebuilt by every saving request.
    QString PictureSwapName;
    QString StampedPictureName;
    QString StampedPictureName2;

    // The fixed files in the station folder.
    QString desktopTempFile() const;
    QString captureRegionFile() const;
    QString maskRegionFile() const;

    // Draws the text stamp onto the preview picture.
    void Date_AdvGlowButtonClick();

private:
    // The cropped frame, or a null picture and the reason.
    QImage grabAndCrop(QString &error);
    // Each returns false when the request has ended with a reported error.
    bool writeFiles(Sender sender, QString &error);
    void enhance(QImage &picture) const;
    bool applyMasks(Sender sender, QString &error);
    void addFrameAndText();

    const StationSettings &settings_;
    CaptureSession &session_;
    SessionHost &host_;
    const Clock &clock_;
    QString programPath_;
    std::array<FrameSource *, 3> sources_{};
    QImage previewPicture_;  // Preview_ImageEnView
    Region previewRegion_;   // the mask regions, kept loaded between pictures
    SelectionFileCache captureRegionCache_;
    SelectionFileCache maskRegionCache_;
};

} // namespace vorlinex
