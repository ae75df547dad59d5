#pragma once

// The station with its main window, wired as the program runs them. The
// other windows come with createOtherWindows(), so that a caller can first
// decide how messages are shown.

#include "app/station.h"
#include "gui/main_window.h"

namespace vorlinex {

class StationWindow {
public:
    StationWindow(QString programPath, QStringList arguments, PowerActions &power, const Clock &clock)
        : station(std::move(programPath), std::move(arguments), power, clock),
          window(StationParts{station.programPath(), station.settings(), station.ftpSettings(), station.powerRequests(),
                              station, station.uploads(), station.httpSwitch(), station.ftpJob(), station.ftpStore(),
                              station.httpControl(), clock})
    {
        station.attachSession(window.session());
    }

    void createOtherWindows()
    {
        window.createOtherWindows();
        if (const auto &failed = station.ftpReadError())
            window.reportError(*failed);
    }

    Station station;
    MainWindow window;
};

} // namespace vorlinex
