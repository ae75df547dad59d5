#pragma once

// The whole station as the program runs it: the widget-free station, the
// published status, the capture session with its picture production and
// sources, and the main window, made here and wired to each other. The other
// windows come with createOtherWindows(), so that a caller can first decide
// how messages are shown.

#include "app/station.h"
#include "base/station_status.h"
#include "capture/capture_session.h"
#include "capture/picture_producer.h"
#include "gui/main_window.h"
#include "gui/web_page_source.h"
#include "sources/desktop_source.h"
#include "sources/device_calls.h"
#include "sources/simulated_video.h"
#include "sources/video_device_source.h"

#include <memory>

namespace vorlinex {

class StationWindow {
public:
    StationWindow(QString programPath, QStringList arguments, PowerActions &power, const Clock &clock)
        : station(std::move(programPath), std::move(arguments), power, clock),
          session(station.settings(), station.ftpSettings(), station.powerRequests(), ports(), clock),
          producer(station.settings(), session, ports(), clock, station.programPath()),
          videoSource(systemDeviceCalls(), simulatedDevices()),
          window(StationParts{station.programPath(), station.settings(), station.ftpSettings(), station.powerRequests(),
                              station, status, session, producer, videoSource, station.ftpJob(), station.ftpStore(),
                              station.httpControl(), station.liveFrames(), clock}),
          desktopSource([this] { window.hideForDesktopGrab(); }, [this] { window.showAfterDesktopGrab(); })
    {
        // The FTP job counts and stamps with the session, and its foreground
        // upload holds the session's tick.
        station.attachSession(session);
        producer.setSource(SourceKind::WebPage, &window.webSource());
        producer.setSource(SourceKind::VideoDevice, &videoSource);
        producer.setSource(SourceKind::Desktop, &desktopSource);
    }

    void createOtherWindows()
    {
        window.createOtherWindows();
        if (const auto &failed = station.ftpReadError())
            status.reportError(*failed);
    }

    StationStatus status;
    Station station;
    CaptureSession session;
    PictureProducer producer;
    VideoDeviceSource videoSource;
    MainWindow window;
    DesktopSource desktopSource;

private:
    SessionPorts ports() { return {status, station.uploads(), station.httpSwitch()}; }

    // The simulated devices of VORLINEX_SIMULATED_VIDEO, listed after the real ones.
    static std::unique_ptr<SimulatedVideo> simulatedDevices()
    {
        const int count = SimulatedVideo::countFromEnvironment();
        return count > 0 ? std::make_unique<SimulatedVideo>(count) : nullptr;
    }
};

} // namespace vorlinex
