#pragma once

// Turns the active source's frame into the finished picture of the moment and,
// for a saving request, writes it to disk.

#include "base/clock.h"
#include "capture/session_ports.h"
#include "image/region.h"
#include "image/selection_file.h"
#include "settings/station_settings.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <array>
#include <functional>

namespace vorlinex {

class CaptureSession;
class FrameSource;

// The desktop grab's temporary picture in the station folder (programPath ends with a separator).
QString desktopTempFile(const QString &programPath);

class PictureProducer final : public QObject {
    Q_OBJECT
public:
    // Answers the session's picture requests for as long as it lives.
    PictureProducer(const StationSettings &settings, CaptureSession &session, SessionPorts ports, const Clock &clock,
                    const QString &programPath, QObject *parent = nullptr);

    void setSource(SourceKind kind, FrameSource *source);

    // One request; files are written only for the capture timer and the Save button.
    // The session decides whether a request runs at all and stops its timer first.
    void makePicture(Sender sender);

    // The mask regions loaded into the preview; the mask tool edits them there.
    const Region &previewRegion() const { return previewRegion_; }
    void setPreviewRegion(const Region &region) { previewRegion_ = region; }

    // The fixed files in the station folder.
    QString captureRegionFile() const;
    QString maskRegionFile() const;

    // While the mask tool is down the preview shows the raw crop, so that
    // masks are drawn on what the camera sees.
    void setMaskEditingCheck(std::function<bool()> maskEditing) { maskEditing_ = std::move(maskEditing); }

signals:
    // The preview picture as it changes while a picture is made.
    void previewPictureReady(const QImage &picture);
    // The desktop frame of a desktop grab, for the live view.
    void livePictureReady(const QImage &frame);

private:
    // Draws the text stamp onto the preview picture.
    void drawTextStamp();
    // The cropped frame, or a null picture and the reason.
    QImage grabAndCrop(TranslatedText &error);
    // Each returns false when the request has ended with a reported error.
    bool writeFiles(Sender sender, TranslatedText &error);
    void enhance(QImage &picture) const;
    bool applyMasks(Sender sender, TranslatedText &error);
    void addFrameAndText();

    const StationSettings &settings_;
    CaptureSession &session_;
    SessionPorts ports_;
    const Clock &clock_;
    QString programPath_;
    std::array<FrameSource *, 3> sources_{};
    QImage previewPicture_; // what the preview view shows
    // Names rebuilt by every saving request.
    QString swapName_;
    QString stampedName_;
    QString secondStampedName_;
    Region previewRegion_; // the mask regions, kept loaded between pictures
    SelectionFileCache captureRegionCache_;
    SelectionFileCache maskRegionCache_;
    std::function<bool()> maskEditing_;
};

} // namespace vorlinex
