#pragma once

// Turns the active source's frame into the finished picture of the moment and,
// for a saving request, writes it to disk.

#include "app/station_settings.h"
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
                    const QString &programPath);

    void setSource(SourceKind kind, FrameSource *source);

    // One request; files are written only for the capture timer and the Save button.
    void CreatePicture(Sender sender);

    const QImage &workPicture() const { return workPicture_; }
    const QImage &previewPicture() const { return previewPicture_; }

    // Names rebuilt by every saving request.
    QString PictureSwapName;
    QString StampedPictureName;
    QString StampedPictureName2;

    // The fixed files in the station folder.
    QString desktopTempFile() const;
    QString captureRegionFile() const;

private:
    // Each returns false when the request has ended with a reported error.
    bool grabAndCrop(QString &error);
    bool writeFiles(Sender sender, QString &error);

    const StationSettings &settings_;
    CaptureSession &session_;
    SessionHost &host_;
    QString programPath_;
    std::array<FrameSource *, 3> sources_{};
    QImage workPicture_;     // ImageEnView1
    QImage previewPicture_;  // Preview_ImageEnView
};

} // namespace vorlinex
