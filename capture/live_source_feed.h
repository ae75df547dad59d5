#pragma once

// Feeds the live stream's encoder from the chosen source. The video device
// hands over every frame as it comes; the web page and the desktop make a
// frame only when grabbed, which costs the user-interface thread a render or
// a screen copy, so they are grabbed twice a second at most and only while
// someone watches.

#include "capture/live_frame_encoder.h"
#include "settings/station_settings.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>

namespace vorlinex {

class LiveSourceFeed final : public QObject {
    Q_OBJECT
public:
    // A grab of a source's live frame; null when there is none to be had.
    using Grab = std::function<QImage()>;

    static constexpr std::chrono::milliseconds kGrabSpacing{500};

    LiveSourceFeed(LiveFrameEncoder &encoder, const StationSettings &settings, QObject *parent = nullptr);

    // How the web page or the desktop is grabbed; a source without a grab has no live frame.
    void setGrab(SourceKind source, Grab grab);
    // After the chosen source (settings.source) changed or was prepared.
    void followSource();
    // A frame of the running device, as the live view shows it, with the
    // text a recording draws when it was not drawn into this frame.
    void offerDeviceFrame(const QImage &frame, LiveStamp stamp);
    // The device stopped or was lost.
    void deviceStopped();

private:
    // The grab of the chosen source; empty for the device.
    Grab chosenGrab() const;
    void updateGrabbing();
    void grab();

    LiveFrameEncoder &encoder_;
    const StationSettings &settings_;
    std::map<SourceKind, Grab> grabs_;
    QTimer grabTimer_;
};

} // namespace vorlinex
