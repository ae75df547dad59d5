/*
 * Writes two videos: a source video fed by device frames or web page grabs, and a capture video
 * that gets one frame per picture handed to it. startCapture opens the files and arms the source
 * recording; after that each arriving frame is measured for motion, and enough change sets a
 * countdown of seconds that clipTimer_ runs down. With a clip length set, source frames are
 * recorded only while that countdown is above zero, and full clips are replaced by new files.
 * stopCapture disarms everything and closes both videos. Settings are read live, so most changes
 * take effect during a capture.
 */
#include "capture/recording_control.h"

#include "base/station_log.h"
#include "capture/screen_stamp.h"
#include "image/file_stamp.h"
#include "image/motion_measure.h"
#include "image/region_crop.h"
#include "video/avi_writer.h"
#include "video/compressors.h"
#include "video/video_writer.h"

#include <QLocale>
#include <QPainter>

#include <cstdlib>

namespace vorlinex {

namespace {
// One tick is one second: clipElapsed_ and recordSecondsLeft_ count ticks and are shown and
// compared as seconds.
constexpr int kClipTimerMs = 1000;
// Change is measured on every tenth web grab only; at one grab per 500 ms that is once in five
// seconds.
constexpr int kWebMotionCadence = 10;
constexpr int kDeviceMotionCadence = 4;
constexpr double kThresholdWhenSwitchedOn = 0.5;
constexpr int kStartupFileFramesPerSecond = 1;
constexpr int kCaptureVideoFramesPerSecond = 1;
// Where the web frames carry their date and time.
constexpr QPoint kWebTextPosition{5, 5};

const QString kSaveError = QStringLiteral("Error bei SaveToAVI !");
const QString kCreateError = QStringLiteral("unable to create AVI file");
const QString kCapVideoFallbackName = QStringLiteral("capvideotmp.avi");

// "unable to create AVI file" with the writer's reason, which names the file.
TranslatedText createFailure(const TranslatedText &writerMessage)
{
    // The prefix is the same in both texts; only the writer's reason differs between the shown and
    // the German one.
    const QString prefix = kCreateError + QStringLiteral(": ");
    return {prefix + writerMessage.shown, prefix + writerMessage.german};
}
} // namespace

// Keeps switch and threshold consistent: a threshold of 0 stands for "off" in setMotionThreshold,
// so switching on replaces 0 by 0.5. Switching off leaves the threshold alone, and a later
// switch-on finds it again.
void setMotionSwitch(IntervalSettings &interval, bool on)
{
    interval.motion = on;
    if (on && interval.motionTolerance == 0)
        interval.motionTolerance = kThresholdWhenSwitchedOn;
}

void setMotionThreshold(IntervalSettings &interval, double threshold)
{
    interval.motionTolerance = threshold;
    interval.motion = threshold != 0;
}

QString changePercentText(double percent)
{
    return QLocale::system().toString(percent, 'f', 1) + QLatin1Char('%');
}

// The position counts within the list built at this call. A negative position or one past the end
// gives the uncompressed code, so a caller need not check for it.
QString compressorCodeAt(int position)
{
    const CompressorList list = compressorList(installedCompressorNames());
    if (position < 0 || position >= list.codes.size())
        return kUncompressedCode;
    return list.codes.at(position);
}

QString captureVideoFileName(const QString &name, const QString &stamp)
{
    return recordsH264(name) ? insertStamp(name, stamp) : capVideoFileName(name, stamp);
}

RecordingControl::RecordingControl(StationSettings &settings, StationStatus &status, const Clock &clock,
                                   QObject *parent)
    : QObject(parent), settings_(settings), status_(status), clock_(clock)
{
    clipTimer_.setInterval(kClipTimerMs);
    connect(&clipTimer_, &QTimer::timeout, this, &RecordingControl::clipTimerTick);

    // An encoder that cannot keep up loses frames; that is said once per file, not per frame.
    const auto reportDrops = [this](const QString &path) {
        // The shown text goes to the status line, the German one to the log.
        const TranslatedText text =
            translatedText(tr, QT_TR_NOOP("Video: Encoder zu langsam, Bilder werden ausgelassen (%1)"), path);
        status_.setText(StatusPanel::Activity, text.shown);
        stationLog().warning(text.german);
    };
    connect(&sourceVideo_, &VideoRecorder::framesDropping, this, reportDrops);
    connect(&captureVideo_, &VideoRecorder::framesDropping, this, reportDrops);
    // A failed source video is announced on the status line and logged; a failed capture video is
    // only logged.
    connect(&sourceVideo_, &VideoRecorder::writeFailed, this, [this](const QString &message) {
        status_.setText(StatusPanel::Activity, kSaveError);
        stationLog().error(message);
    });
    connect(&captureVideo_, &VideoRecorder::writeFailed, this,
            [](const QString &message) { stationLog().error(message); });
}

void RecordingControl::setMotionRegion(const Region &region, QRgb background)
{
    motionRegion_ = region;
    regionBackground_ = background;
}

void RecordingControl::createStartupFile(const QString &path)
{
    // Nothing depends on the file: a failure to create it is left unsaid, and the writer closes it.
    AviWriter writer;
    writer.open(path, kStartupFileFramesPerSecond, kUncompressedCode);
}

QString RecordingControl::videoCode() const
{
    return compressorCodeAt(settings_.video.codec);
}

CompressorOptions RecordingControl::videoOptions() const
{
    // Read at every new file, so a change in the compressor's dialog applies to the next one.
    return loadCompressorOptions(stationFolder_ + kCompressorOptionsFileName, videoCode());
}

void RecordingControl::setVideoLamp(LampColor color)
{
    videoLamp_ = color;
    status_.setLamp(Lamp::Video, color);
}

void RecordingControl::reportRecordingError(const TranslatedText &text)
{
    status_.setText(StatusPanel::Activity, kSaveError);
    status_.reportError(text);
}

// Returns nothing on success, otherwise the reason for the first file that could not be created.
// The recording is armed last, so no frame is taken before its file is open.
std::optional<TranslatedText> RecordingControl::startCapture(const QString &captureVideoFile, const QString &stampText)
{
    recordSecondsLeft_ = 0;
    clipElapsed_ = 0;
    applyClipLength();
    // The counter is raised before it is tested, so -1 makes the very first frame number 0, which
    // is measured at once.
    frameCounter_ = -1;

    // Font and height are fixed here for the text drawn into device frames; the wording and its
    // position are still read from the settings for every frame.
    deviceFont_ = stampFontFromSettings(settings_.text);
    deviceCharacterHeight_ = std::abs(screenStampCharacterHeight(deviceFont_.pointSize));

    if (settings_.recordCaptureVideo) {
        captureVideoFile_ = captureVideoFile;
        if (auto failed =
                captureVideo_.create(captureVideoFile_, kCaptureVideoFramesPerSecond, videoCode(), videoOptions()))
            return createFailure(*failed);
    }
    if (settings_.video.recordSourceVideo && settings_.source != SourceKind::Desktop) {
        // Without a clip length one file under the plain name takes everything; with one, the
        // stamp in the name tells the clips apart.
        const QString name = settings_.video.clipMinutes == 0 ? settings_.picture.videoName
                                                              : insertStamp(settings_.picture.videoName, stampText);
        if (auto failed = openClip(name))
            return createFailure(*failed);
        recordingArmed_ = true;
        frameWriting_ = false;
        clipTimer_.start();
    }
    return std::nullopt;
}

// Every file gets a new pacer, so frame positions do not carry on from the clip before.
std::optional<TranslatedText> RecordingControl::openClip(const QString &path)
{
    videoFile_ = path;
    clipPacer_ = FramePacer(settings_.video.framesPerSecond);
    return sourceVideo_.create(path, settings_.video.framesPerSecond, videoCode(), videoOptions(), FrameFlow::Steady);
}

void RecordingControl::stopCapture()
{
    recordingArmed_ = false;
    frameWriting_ = false;
    clipTimer_.stop();
    captureVideo_.close();
    sourceVideo_.close();
    setVideoLamp(LampColor::Grey);
}

void RecordingControl::waitUntilWritten()
{
    sourceVideo_.waitUntilWritten();
    captureVideo_.waitUntilWritten();
}

void RecordingControl::appendCaptureVideoFrame(const QImage &picture)
{
    if (!settings_.recordCaptureVideo)
        return;
    captureVideo_.append(picture.convertToFormat(QImage::Format_RGB888));
}

// Closes the running file first, then opens the next. A failure is reported here, so a caller that
// gets nothing back need not report it again.
std::optional<QString> RecordingControl::rollOverCaptureVideo(const QString &stampText)
{
    captureVideo_.close();
    // A name cleared while recording: the fallback belongs in the station
    // folder, never at a fixed path of another system.
    const QString &name = settings_.picture.captureVideoName;
    captureVideoFile_ = name.isEmpty() ? stationFolder_ + capVideoFileName(kCapVideoFallbackName, stampText)
                                       : captureVideoFileName(name, stampText);
    if (auto failed =
            captureVideo_.create(captureVideoFile_, kCaptureVideoFramesPerSecond, videoCode(), videoOptions())) {
        status_.reportError(createFailure(*failed));
        return std::nullopt;
    }
    return captureVideoFile_;
}

// With motion detection off every frame triggers. With it on the threshold itself counts: at 0.5,
// a change of 0.5 triggers and 0.4 does not.
bool RecordingControl::motionTriggers() const
{
    return !settings_.interval.motion || settings_.interval.motionTolerance <= changePercent_;
}

// Sets the countdown back to its full length instead of adding to it: with 10 seconds configured
// and 1 left, it becomes 10. The timer may need a restart because clipTimerTick stops it once the
// countdown has run out.
void RecordingControl::trigger()
{
    if (!motionTriggers())
        return;
    recordSecondsLeft_ = settings_.video.minSecondsAfterMotion;
    if (!clipTimer_.isActive())
        clipTimer_.start();
}

// Measuring comes first: recording may draw the date and time into the frame, and that changing
// text would count as motion. The result tells whether the text is now in the frame.
bool RecordingControl::deviceFrameArrived(QImage &frame)
{
    measureDeviceMotion(frame);
    return recordDeviceFrame(frame);
}

void RecordingControl::measureDeviceMotion(const QImage &frame)
{
    ++frameCounter_;
    // Frames 0, 4, 8 and so on are measured; those between keep the last value.
    if (frameCounter_ % kDeviceMotionCadence == 0) {
        if (settings_.interval.motion) {
            currentCopy_ = cropToRegion(frame, motionRegion_, regionBackground_);
            changePercent_ = pictureChangePercent(currentCopy_, previousCopy_);
            previousCopy_ = currentCopy_;
        } else {
            const QImage whole = frame.convertToFormat(QImage::Format_RGB888);
            // currentCopy_ still holds the previously measured frame here, so it must be compared
            // before it is replaced.
            changePercent_ = pictureChangePercent(whole, currentCopy_);
            currentCopy_ = whole;
        }
    }
    emit changePercentShown(changePercentText(changePercent_));
}

bool RecordingControl::recordDeviceFrame(QImage &frame)
{
    if (!settings_.video.recordSourceVideo || !recordingArmed_)
        return false;
    // More than a second left: no new trigger yet.
    if (recordSecondsLeft_ > 1)
        changePercent_ = 0;
    else
        setVideoLamp(LampColor::Yellow);
    // A still picture is being made: the frame is not recorded.
    if (!tickTimer_ || !tickTimer_->isActive())
        return false;
    // While more than one second was left the change was set to 0, so with a threshold above 0
    // motion cannot renew the countdown. Starting from 10, seconds 10 to 2 ignore motion, and from
    // 1 on a new measurement can trigger again.
    trigger();
    // Only recordings split into clips pause without motion; with a clip length of 0 the frames go
    // on being recorded when the countdown is at 0.
    if (recordSecondsLeft_ <= 0 && settings_.video.clipMinutes != 0) {
        clipPacer_.pause();
        return false;
    }

    frameWriting_ = true;
    setVideoLamp(LampColor::Red);
    // One reading of the clock serves both the drawn time and the frame's place in the clip, so
    // the two agree.
    const QDateTime now = clock_.now();
    if (settings_.text.on) {
        frameTimeText_ = stampDateTimeText(now, QLocale::system());
        drawDeviceText(frame);
    }
    // The live view shows every frame with its text; the clip takes those its frame rate has room for.
    const std::optional<qint64> position = clipPacer_.place(now);
    if (position && sourceVideo_.append(frame, *position) == VideoRecorder::Handover::NotOpen) {
        frameWriting_ = false;
        status_.setText(StatusPanel::Activity, kSaveError);
        // The text was already drawn into the frame, even though the frame was not recorded.
        return settings_.text.on;
    }
    // Checked after the append, so this frame still belongs to the full clip. clipElapsed_ grows
    // only on ticks that count as recording, so pauses do not use up the clip's length.
    if (settings_.video.clipMinutes > 0 && clipSeconds_ <= clipElapsed_)
        startNextClip();
    frameWriting_ = false;
    return settings_.text.on;
}

LiveStamp RecordingControl::deviceTextStamp(int frameHeight) const
{
    if (!settings_.text.on)
        return {};
    LiveStamp stamp;
    stamp.font = stampFontFromSettings(settings_.text);
    stamp.characterHeight = std::abs(screenStampCharacterHeight(stamp.font.pointSize));
    stamp.lines = stampLayout(settings_.text.text, stampDateTimeText(clock_.now(), QLocale::system()), frameHeight,
                              stamp.characterHeight, settings_.text.atBottom, settings_.text.twoLines);
    return stamp;
}

void RecordingControl::drawDeviceText(QImage &frame) const
{
    const int h = deviceCharacterHeight_;
    drawStampLines(frame, deviceFont_, h,
                   stampLayout(settings_.text.text, frameTimeText_, frame.height(), h, settings_.text.atBottom,
                               settings_.text.twoLines));
}

void RecordingControl::webMotionTick()
{
    if (settings_.source != SourceKind::WebPage || !recordingArmed_ || !grabWebFrame_)
        return;
    // A null grab stays null through the conversion, so the one check below covers both a failed
    // grab and a failed conversion.
    QImage frame = grabWebFrame_().convertToFormat(QImage::Format_RGB888);
    if (frame.isNull())
        return;

    ++frameCounter_;
    if (frameCounter_ % kWebMotionCadence == 0) {
        // Both ways compare the new frame with the one of the previous measurement.
        if (settings_.interval.motion) {
            currentCopy_ = frame;
            changePercent_ = pictureChangePercent(currentCopy_, previousCopy_);
            previousCopy_ = currentCopy_;
        } else {
            changePercent_ = pictureChangePercent(frame, currentCopy_);
            currentCopy_ = frame;
        }
    }
    emit changePercentShown(changePercentText(changePercent_));
    if (recordSecondsLeft_ >= 2)
        changePercent_ = 0;
    trigger();
    if (recordSecondsLeft_ <= 0 && settings_.video.clipMinutes != 0) {
        clipPacer_.pause();
        return;
    }

    setVideoLamp(LampColor::Red);
    // Unlike for device frames, the change of clip comes before the append, so this frame opens
    // the new clip.
    if (settings_.video.clipMinutes > 0 && clipSeconds_ <= clipElapsed_)
        startNextClip();
    const QDateTime now = clock_.now();
    // A grab every 500 ms spans several frame times of a fast clip; a slow clip leaves some out.
    const std::optional<qint64> position = clipPacer_.place(now);
    if (!position)
        return;
    frameTimeText_ = stampDateTimeText(now, QLocale::system());
    // Drawn only after the measurement, which keeps the running clock out of the motion value.
    if (settings_.video.dateTimeInVideo) {
        QPainter painter(&frame);
        QFont font(settings_.text.font);
        // A size that is not a number converts to 0, which is no valid point size; the least is 1.
        font.setPointSize(std::max(1, settings_.text.size.toInt()));
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(storedColorToRgb(settings_.text.color)));
        // drawText takes the baseline, so the ascent is added to put the top of the text at the
        // wanted height: 5 plus an ascent of 12 gives 17.
        painter.drawText(QPoint(kWebTextPosition.x(), kWebTextPosition.y() + QFontMetrics(font).ascent()),
                         frameTimeText_);
    }
    sourceVideo_.append(frame, *position);
}

void RecordingControl::clipTimerTick()
{
    // With clips, a countdown of 1 is counted down to 0 in this branch; the next tick finds 0,
    // turns the lamp green and stops the timer until trigger starts it again.
    if (settings_.video.clipMinutes == 0 || recordSecondsLeft_ > 0) {
        clipElapsed_ += 1;
        setVideoLamp(LampColor::Red);
        --recordSecondsLeft_;
        emit clipElapsedShown(QString::number(clipElapsed_) + QLatin1Char('s'));
    } else {
        setVideoLamp(LampColor::Green);
        clipTimer_.stop();
        // The next frame is then measured at once instead of waiting for its turn in the cadence.
        frameCounter_ = -1;
    }
    // Without a clip length the countdown is lowered even at 0, giving -1, which is set back to 0
    // here.
    if (recordSecondsLeft_ < 0)
        recordSecondsLeft_ = 0;
    emit recordSecondsLeftShown(QString::number(recordSecondsLeft_));
}

// Disarms before closing and arms again only once the new file is open. After a failure the
// recording stays disarmed, so arriving frames are passed over.
void RecordingControl::startNextClip()
{
    recordingArmed_ = false;
    clipTimer_.stop();
    sourceVideo_.close();
    const QString stamp = makeStampText(clock_.now(), QLocale::system());
    if (auto failed = openClip(insertStamp(settings_.picture.videoName, stamp))) {
        // The clip cannot go on; the next capture start tries again.
        reportRecordingError(createFailure(*failed));
        return;
    }
    clipElapsed_ = 0;
    frameCounter_ = -1;
    // The new clip starts with a full countdown, so it records for at least that long without
    // fresh motion.
    recordSecondsLeft_ = settings_.video.minSecondsAfterMotion;
    recordingArmed_ = true;
    clipTimer_.start();
}

// Changes only the setting and the lamp and opens or closes no file: startCapture reads the
// setting to open one, and recordDeviceFrame checks it for every frame.
void RecordingControl::switchSourceVideo(bool on)
{
    settings_.video.recordSourceVideo = on;
    setVideoLamp(on ? LampColor::Green : LampColor::Grey);
}

} // namespace vorlinex
