#include "capture/picture_producer.h"

#include "capture/capture_session.h"
#include "capture/event_pump.h"
#include "capture/file_stamp.h"
#include "capture/picture_file.h"
#include "capture/region_crop.h"
#include "capture/selection_file.h"
#include "sources/frame_source.h"

#include <QFileInfo>

namespace vorlinex {

namespace {
const QRgb kSilver = qRgb(192, 192, 192);
constexpr int kDesktopTempQuality = 100;

bool isSavingRequest(Sender sender)
{
    return sender == Sender::CaptureTimer || sender == Sender::SaveButton;
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}
} // namespace

PictureProducer::PictureProducer(const StationSettings &settings, CaptureSession &session, SessionHost &host,
                                 const QString &programPath)
    : settings_(settings), session_(session), host_(host), programPath_(programPath)
{
}

void PictureProducer::setSource(SourceKind kind, FrameSource *source)
{
    sources_[static_cast<std::size_t>(kind)] = source;
}

QString PictureProducer::desktopTempFile() const
{
    return programPath_ + QStringLiteral("Vorlixtmp.jpg");
}

QString PictureProducer::captureRegionFile() const
{
    return programPath_ + QStringLiteral("Vorlix.sel");
}

void PictureProducer::CreatePicture(Sender sender)
{
    if (session_.CaptureStopped)
        return;
    host_.setBusyCursor(true);
    host_.setStatus(0, QStringLiteral("Bild wird erzeugt und bearbeitet !"));
    if (isSavingRequest(sender))
        host_.setLamp(Lamp::Capture, LampColor::Rot);
    session_.Capture_Timer.stop();
    processPendingMessages();

    QString error;
    if (!grabAndCrop(error)) {
        // The request ends here; the lamp keeps showing that the picture was not saved.
        host_.setBusyCursor(false);
        host_.reportError(error);
        return;
    }
    host_.showLivePicture(workPicture_);
    processPendingMessages();

    previewPicture_ = workPicture_;
    host_.showPreviewPicture(previewPicture_);
    processPendingMessages();

    if (isSavingRequest(sender) && !writeFiles(sender, error)) {
        host_.setBusyCursor(false);
        host_.reportError(error);
        return;
    }

    host_.setBusyCursor(false);
    host_.setLamp(Lamp::Capture, LampColor::Gruen);
    processPendingMessages();
}

bool PictureProducer::grabAndCrop(QString &error)
{
    FrameSource *source = sources_[static_cast<std::size_t>(settings_.source)];
    if (!source) {
        error = QStringLiteral("Keine Bildquelle für diese Auswahl vorhanden");
        return false;
    }
    QImage frame = source->grabFrame(error);
    if (frame.isNull())
        return false;

    if (settings_.source == SourceKind::Desktop) {
        // The desktop frame passes through the temporary JPEG file, as the
        // stored region and every later step expect the coded picture.
        host_.showLivePicture(frame);
        if (auto failed = writePictureFile(frame, desktopTempFile(), kDesktopTempQuality)) {
            error = *failed;
            return false;
        }
        processPendingMessages();
        auto coded = readPictureFile(desktopTempFile(), &error);
        if (!coded)
            return false;
        frame = std::move(*coded);
    }
    frame = frame.convertToFormat(QImage::Format_RGB888);

    // Without a stored capture region the whole frame is the picture.
    const QString regionFile = captureRegionFile();
    if (!QFileInfo::exists(regionFile)) {
        workPicture_ = std::move(frame);
        return true;
    }
    auto loaded = loadSelectionFile(regionFile);
    if (auto *message = std::get_if<QString>(&loaded)) {
        error = *message;
        return false;
    }
    Region region = std::get<Region>(std::move(loaded));
    region.fitTo(frame.size());
    workPicture_ = cropToRegion(frame, region, kSilver);
    return true;
}

bool PictureProducer::writeFiles(Sender sender, QString &error)
{
    const PictureSettings &picture = settings_.picture;
    const QString stamp = session_.refreshStampText();
    PictureSwapName = pictureSwapName(picture.pictureName);
    StampedPictureName = insertStamp(picture.pictureName, stamp);
    StampedPictureName2 = insertStamp(picture.pictureName2, stamp);
    const int quality = picture.jpegQuality;

    if (!picture.pictureName.isEmpty()) {
        std::optional<QString> failed;
        if (host_.httpServerRunning())
            failed = writePictureFileVia(previewPicture_, PictureSwapName, picture.pictureName, quality);
        else if (sender == Sender::SaveButton)
            failed = writePictureFile(previewPicture_, StampedPictureName, quality);
        else
            failed = writePictureFile(previewPicture_, picture.pictureName, quality);
        if (failed) {
            error = *failed;
            return false;
        }
    }
    processPendingMessages();

    if (picture.zusCounter) {
        if (!picture.pictureName2.isEmpty()) {
            if (auto failed = writePictureFile(previewPicture_, StampedPictureName2, quality)) {
                error = *failed;
                return false;
            }
        }
        host_.setStatus(0, QStringLiteral("Bild wurde zus. nach ") + quoted(StampedPictureName2)
                               + QStringLiteral(" gespeichert !"));
    }
    host_.setStatus(0, QStringLiteral("Bild wurde nach ") + quoted(picture.pictureName) + QStringLiteral(" gespeichert !"));
    return true;
}

} // namespace vorlinex
