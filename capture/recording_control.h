#pragma once

// The two recordings of a capture session and the motion control that paces
// one of them: the source video (device frames, or grabs of the web page every
// 500 ms) in clips, and the capture video made of the saved pictures. The
// session switches them with its start, tick and stop; the windows show the
// state through the signals and read it through the accessors.
//
// Everything here runs on the thread that owns the object; the encoders run
// on the recorders' own threads.

#include "base/clock.h"
#include "base/lamp_colors.h"
#include "capture/live_frame_encoder.h"
#include "capture/session_ports.h"
#include "image/region.h"
#include "image/text_stamp.h"
#include "settings/station_settings.h"
#include "video/frame_pacer.h"
#include "video/video_recorder.h"

#include <QImage>
#include <QObject>
#include <QRgb>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace vorlinex {

// The motion switch and its threshold are one pair of settings: switching
// motion on with a threshold of 0 makes the threshold 0.5, a threshold of 0
// switches motion off and any other threshold switches it on.
void setMotionSwitch(IntervalSettings &interval, bool on);
void setMotionThreshold(IntervalSettings &interval, double threshold);

// The change in percent as the window shows it: one decimal, the locale's
// separator, then "%".
QString changePercentText(double percent);

// The compressor code of a list position of the settings dialog; a position
// off the list records uncompressed.
QString compressorCodeAt(int position);

// The capture video's file name as capVideoFileName() builds it, except that
// a name recorded as H.264 keeps its ".mp4" or ".mkv".
QString captureVideoFileName(const QString &name, const QString &stamp);

class RecordingControl : public QObject {
    Q_OBJECT
public:
    // The frames of a web tick are grabbed from the browser by the window.
    using WebFrameGrabber = std::function<QImage()>;

    RecordingControl(StationSettings &settings, StationStatus &status, const Clock &clock, QObject *parent = nullptr);

    // The station folder (with a trailing separator): the compressor settings
    // are read from it, and a capture video goes to it when its name was
    // cleared while recording.
    void setStationFolder(const QString &folder) { stationFolder_ = folder; }
    void setWebFrameGrabber(WebFrameGrabber grabber) { grabWebFrame_ = std::move(grabber); }
    // Device frames are recorded only while this timer runs, that is between ticks.
    void watchTickTimer(const QTimer &tickTimer) { tickTimer_ = &tickTimer; }
    // The motion region of the live view and the colour outside it.
    void setMotionRegion(const Region &region, QRgb background);

    // The empty file the station creates once at start-up; errors are ignored.
    static void createStartupFile(const QString &path);

    // Capture start: resets the counters, takes the clip length and the text
    // font, opens the capture video under `captureVideoFile` when it is on and
    // the first clip when source video is on (not for the desktop). Returns
    // the message of a file that could not be created.
    std::optional<TranslatedText> startCapture(const QString &captureVideoFile, const QString &stampText);
    // Every stop: both files closed, the clip timer off, the video lamp grey.
    void stopCapture();

    // The capture tick clears it while the picture is made; its end sets it again.
    bool recordingArmed() const { return recordingArmed_; }
    void setRecordingArmed(bool armed) { recordingArmed_ = armed; }
    // A device frame is being handed over; the tick waits while it is set.
    bool frameWriting() const { return frameWriting_; }
    void setFrameWriting(bool writing) { frameWriting_ = writing; }
    // Motion is measured on every 10th web tick and every 4th device frame from -1 on.
    void resetFrameCounter() { frameCounter_ = -1; }
    void applyClipLength() { clipSeconds_ = settings_.video.clipMinutes * 60; }

    // A saved picture as the next frame of the capture video.
    void appendCaptureVideoFrame(const QImage &picture);
    // The next capture video with the new stamp; returns its name, or nothing
    // when it could not be created (reported).
    std::optional<QString> rollOverCaptureVideo(const QString &stampText);

    // A device frame: the motion measure, then the recording step, which draws
    // the text into `frame` when the text stamp is on (the live view shows
    // it). Both return whether the text was drawn.
    bool deviceFrameArrived(QImage &frame);
    void measureDeviceMotion(const QImage &frame);
    bool recordDeviceFrame(QImage &frame);
    // The text a recording draws into a device frame of this height now, for
    // a frame that is not recorded; no lines while the text stamp is off.
    LiveStamp deviceTextStamp(int frameHeight) const;

    // The web tick of webMotionTimer_.
    void webMotionTick();
    // The clip timer's second.
    void clipTimerTick();
    // Closes the clip and opens the next one with a new stamp.
    void startNextClip();

    // "Video on" of either window.
    void switchSourceVideo(bool on);

    double changePercent() const { return changePercent_; }
    int recordSecondsLeft() const { return recordSecondsLeft_; }
    double clipElapsed() const { return clipElapsed_; }
    int clipSeconds() const { return clipSeconds_; }
    int frameCounter() const { return frameCounter_; }
    LampColor videoLamp() const { return videoLamp_; }
    QString videoFile() const { return videoFile_; }
    QString captureVideoFile() const { return captureVideoFile_; }
    const QTimer &clipTimer() const { return clipTimer_; }
    // Waits until both writer threads have written every frame handed over.
    void waitUntilWritten();

signals:
    // The read-outs of the change, the clip's elapsed seconds and the seconds left to record.
    void changePercentShown(const QString &text);
    void clipElapsedShown(const QString &text);
    void recordSecondsLeftShown(const QString &text);

private:
    void setVideoLamp(LampColor color);
    bool motionTriggers() const;
    void trigger();
    std::optional<TranslatedText> openClip(const QString &path);
    void reportRecordingError(const TranslatedText &text);
    void drawDeviceText(QImage &frame) const;
    QString videoCode() const;
    CompressorOptions videoOptions() const;

    StationSettings &settings_;
    StationStatus &status_;
    const Clock &clock_;
    WebFrameGrabber grabWebFrame_;
    const QTimer *tickTimer_ = nullptr;
    QString stationFolder_;

    bool recordingArmed_ = false;
    bool frameWriting_ = false;
    int recordSecondsLeft_ = 0;
    double clipElapsed_ = 0;
    int clipSeconds_ = 300;
    int frameCounter_ = -1;
    double changePercent_ = 0;
    QString frameTimeText_;
    LampColor videoLamp_ = LampColor::Grey;

    // The comparison pictures, empty until the first measurement.
    QImage currentCopy_;
    QImage previousCopy_;
    Region motionRegion_;
    QRgb regionBackground_ = qRgb(192, 192, 192);

    // The text font as the text tool bar had it at capture start.
    StampFont deviceFont_;
    int deviceCharacterHeight_ = 13;

    QString videoFile_;
    QString captureVideoFile_;
    QTimer clipTimer_;
    VideoRecorder sourceVideo_;  // the live view's writer
    FramePacer clipPacer_;       // the clip's frames by their time
    VideoRecorder captureVideo_; // the preview's writer
};

} // namespace vorlinex
