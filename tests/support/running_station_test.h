#pragma once

// The whole station in real windows on the X server, started as the program
// starts it: the base of the window tests that need all of it.

#include "app/station_window.h"
#include "gui/capture_toolbar.h"
#include "gui/web_toolbar.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/test_clock.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <memory>

namespace vorlinex::test {

class RunningStationTest : public ::testing::Test {
protected:
    // Starts the station on the test's folder and waits until its first
    // activation has ended (or it closed itself for a restart).
    void startStation(const QStringList &arguments = {})
    {
        // As the program does at start: picture names are relative to the station folder.
        QDir::setCurrent(station.path());
        running = std::make_unique<StationWindow>(station.programPath(), arguments, power, clock);
        window = &running->window;
        window->setMessagePresenter([this](const QString &text) { messages << text; });
        running->createOtherWindows();
        window->show();
        ASSERT_TRUE(waitUntil([this] { return prepared(); }, 30000)) << "the first activation did not end";
    }

    bool prepared() const { return window->preparationDone() || closed(); }

    const CaptureToolbar::Controls &captureBar() const { return window->controls().captureToolbar->controls(); }
    const WebToolbar::Controls &webBar() const { return window->controls().webToolbar->controls(); }
    bool closed() const { return !window->isVisible() && window->powerRequests().rebootOnClose; }

    TempStation station;
    RecordingPowerActions power;
    // Real time, moved on by a test where the station would wait for minutes.
    TestClock clock;
    // The modal messages, answered at once.
    QStringList messages;
    std::unique_ptr<StationWindow> running;
    MainWindow *window = nullptr;
};

} // namespace vorlinex::test
