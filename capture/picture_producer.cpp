#include "capture/picture_producer.h"

#include "base/event_pump.h"
#include "base/station_files.h"
#include "capture/capture_session.h"
#include "capture/screen_stamp.h"
#include "image/file_stamp.h"
#include "image/image_ops.h"
#include "image/picture_file.h"
#include "image/region_crop.h"
#include "image/selection_file.h"
#include "image/text_stamp.h"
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

PictureProducer::PictureProducer(const StationSettings &settings, CaptureSession &session, SessionPorts ports,
                                 const Clock &clock, const QString &programPath, QObject *parent)
    : QObject(parent), settings_(settings), session_(session), ports_(ports), clock_(clock), programPath_(programPath)
{
    connect(&session_, &CaptureSession::pictureRequested, this, &PictureProducer::makePicture);
    session_.recording().setStationFolder(programPath_);
}

void PictureProducer::setSource(SourceKind kind, FrameSource *source)
{
    sources_[static_cast<std::size_t>(kind)] = source;
}

QString desktopTempFile(const QString &programPath)
{
    return programPath + stationFileName(StationFile::DesktopPicture);
}

QString PictureProducer::captureRegionFile() const
{
    return programPath_ + stationFileName(StationFile::CaptureRegion);
}

QString PictureProducer::maskRegionFile() const
{
    return programPath_ + stationFileName(StationFile::MaskRegion);
}

void PictureProducer::makePicture(Sender sender)
{
    ports_.status.setBusy(true);
    ports_.status.setText(StatusPanel::Activity, tr("Bild wird erzeugt und bearbeitet !"));
    if (isSavingRequest(sender))
        ports_.status.setLamp(Lamp::Capture, LampColor::Red);
    // The capture timer is off (the session stopped it before asking): clicks, repaints and the
    // motion timer run; a stop clicked now takes effect after this picture.
    processPendingMessages();

    TranslatedText error;
    QImage picture = grabAndCrop(error);
    if (picture.isNull()) {
        // The request ends here; the lamp keeps showing that the picture was not saved.
        ports_.status.setBusy(false);
        ports_.status.reportError(error);
        return;
    }
    if (!maskEditing_ || !maskEditing_())
        enhance(picture);
    // Clicks and repaints; previewPicture_ is not taken over until after the wait, so nothing sees it half-made.
    processPendingMessages();

    previewPicture_ = std::move(picture);
    emit previewPictureReady(previewPicture_);

    if (settings_.picture.maskInUse && !applyMasks(sender, error)) {
        ports_.status.setBusy(false);
        ports_.status.reportError(error);
        return;
    }
    // Clicks and repaints; the mask tool edits a copy of the regions, not this picture.
    processPendingMessages();

    addFrameAndText();
    emit previewPictureReady(previewPicture_);
    // The finished preview is painted before the files are written; the capture timer is still off.
    processPendingMessages();

    if (isSavingRequest(sender) && !writeFiles(sender, error)) {
        ports_.status.setBusy(false);
        ports_.status.reportError(error);
        return;
    }

    ports_.status.setBusy(false);
    ports_.status.setLamp(Lamp::Capture, LampColor::Green);
    // The green lamp is painted before the tick goes on.
    processPendingMessages();
}

QImage PictureProducer::grabAndCrop(TranslatedText &error)
{
    FrameSource *source = sources_[static_cast<std::size_t>(settings_.source)];
    if (!source) {
        error = translatedText(tr, QT_TR_NOOP("Keine Bildquelle für diese Auswahl vorhanden"));
        return {};
    }
    QImage frame = source->grabFrame(error);
    if (frame.isNull())
        return {};

    if (settings_.source == SourceKind::Desktop) {
        // The desktop frame passes through the temporary JPEG file, as the
        // stored region and every later step expect the coded picture.
        emit livePictureReady(frame);
        if (auto failed = writePictureFile(frame, desktopTempFile(programPath_), kDesktopTempQuality)) {
            error = *failed;
            return {};
        }
        // The window the desktop grab hid comes back; the temporary file is read only after the wait.
        processPendingMessages();
        auto coded = readPictureFile(desktopTempFile(programPath_), &error);
        if (!coded)
            return {};
        frame = std::move(*coded);
    }
    const TranslatedText noMemory = translatedText(tr, QT_TR_NOOP("Für das Bild ist nicht genug Speicher frei"));
    frame = frame.convertToFormat(QImage::Format_RGB888);
    if (frame.isNull()) {
        error = noMemory;
        return {};
    }

    // Without a stored capture region the whole frame is the picture.
    const QString regionFile = captureRegionFile();
    if (!QFileInfo::exists(regionFile))
        return frame;
    auto loaded = captureRegionCache_.load(regionFile);
    if (auto *message = std::get_if<TranslatedText>(&loaded)) {
        error = *message;
        return {};
    }
    Region region = std::get<Region>(std::move(loaded));
    region.fitTo(frame.size());
    QImage cropped = cropToRegion(frame, region, kSilver);
    if (cropped.isNull())
        error = noMemory;
    return cropped;
}

void PictureProducer::enhance(QImage &picture) const
{
    const PictureSettings &p = settings_.picture;
    // White balance measures the picture before gamma changes it; the two,
    // and the sharpening after them, then go over the picture in one pass.
    std::optional<ChannelTables> colours;
    if (p.autoWhite)
        colours = whiteBalanceTables(picture);
    if (p.correctGamma && p.gammaFactor != 1.0) {
        if (const auto gamma = gammaTables(p.gammaFactor))
            colours = colours ? chainTables(*colours, *gamma) : *gamma;
    }
    const ChannelTables *tables = colours ? &*colours : nullptr;
    if (p.sharpen)
        sharpen(picture, p.sharpenStrength, tables);
    else if (tables)
        applyChannelTables(picture, *tables);
}

bool PictureProducer::applyMasks(Sender sender, TranslatedText &error)
{
    const QString maskFile = maskRegionFile();
    if (QFileInfo::exists(maskFile)) {
        auto loaded = maskRegionCache_.load(maskFile);
        // A mask that cannot be read must not let a picture out unblurred.
        if (auto *message = std::get_if<TranslatedText>(&loaded)) {
            error = *message;
            return false;
        }
        previewRegion_ = std::get<Region>(std::move(loaded));
        previewRegion_.fitTo(previewPicture_.size());
    }
    if (sender != Sender::MaskButton && !previewRegion_.isEmpty())
        blurMasked(previewPicture_, previewRegion_, settings_.picture.maskBlur);
    return true;
}

void PictureProducer::addFrameAndText()
{
    const PictureSettings &p = settings_.picture;
    const bool text = settings_.text.on;
    const QRgb frameColor = storedColorToRgb(p.softColor);
    if (p.softFrame && p.softInner) {
        innerShadow(previewPicture_, p.softWidth, p.softOffsetX, p.softOffsetY, frameColor);
        if (text)
            drawTextStamp();
    } else if (p.softFrame) {
        // The text goes into the picture before the frame, so that no shadow lies over it.
        if (text)
            drawTextStamp();
        QImage framed = softShadow(previewPicture_, p.softWidth, p.softOffsetX, p.softOffsetY, frameColor);
        flattenOntoWhite(framed);
        previewPicture_ = framed.convertToFormat(QImage::Format_RGB888);
    } else if (text) {
        drawTextStamp();
    }
}

void PictureProducer::drawTextStamp()
{
    const TextStampSettings &t = settings_.text;
    const StampFont font = stampFontFromSettings(t);
    const int h = screenStampCharacterHeight(font.pointSize);
    const QString when = stampDateTimeText(clock_.now(), QLocale::system());
    drawStampLines(previewPicture_, font, h,
                   stampLayout(t.text, when, previewPicture_.height(), h, t.atBottom, t.twoLines));
}

bool PictureProducer::writeFiles(Sender sender, TranslatedText &error)
{
    const PictureSettings &picture = settings_.picture;
    const QString stamp = session_.refreshStampText();
    swapName_ = pictureSwapName(picture.pictureName);
    stampedName_ = insertStamp(picture.pictureName, stamp);
    secondStampedName_ = insertStamp(picture.stampedCopyName, stamp);
    const int quality = picture.jpegQuality;

    // The Save button keeps a stamped picture, unless the server shows the fixed one.
    const bool savesStamped = sender == Sender::SaveButton && !ports_.http.httpServerRunning();
    const QString &writtenName = savesStamped ? stampedName_ : picture.pictureName;
    if (!picture.pictureName.isEmpty()) {
        std::optional<TranslatedText> failed;
        if (ports_.http.httpServerRunning())
            failed = writePictureFileVia(previewPicture_, swapName_, picture.pictureName, quality);
        else
            failed = writePictureFile(previewPicture_, writtenName, quality);
        if (failed) {
            error = *failed;
            return false;
        }
    }
    // The picture is on disk; a stop or an HTTP request now sees the new file.
    processPendingMessages();
    // Nothing happens while no capture video is open, as when saving outside a capture.
    session_.recording().appendCaptureVideoFrame(previewPicture_);

    if (picture.stampedCopy) {
        if (!picture.stampedCopyName.isEmpty()) {
            if (auto failed = writePictureFile(previewPicture_, secondStampedName_, quality)) {
                error = *failed;
                return false;
            }
        }
        ports_.status.setText(StatusPanel::Activity,
                              tr("Bild wurde zus. nach %1 gespeichert !").arg(quoted(secondStampedName_)));
    }
    ports_.status.setText(StatusPanel::Activity, tr("Bild wurde nach %1 gespeichert !").arg(quoted(writtenName)));
    return true;
}

} // namespace vorlinex
