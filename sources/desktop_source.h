#pragma once

// The desktop as a source: the whole monitor under the mouse pointer, without
// the pointer and without the station's own main window.

#include "sources/frame_source.h"

#include <functional>

namespace vorlinex {

class DesktopSource final : public FrameSource {
public:
    // `hideMainWindow` runs before the grab, `restoreMainWindow` after it;
    // the latter decides itself whether the window comes back.
    DesktopSource(std::function<void()> hideMainWindow, std::function<void()> restoreMainWindow);

    QImage grabFrame(QString &error) override;

    // Wait before every grab, so that the hidden window has left the screen.
    static constexpr int kGrabDelayMs = 500;

private:
    std::function<void()> hideMainWindow_;
    std::function<void()> restoreMainWindow_;
};

// The monitor under the pointer, copied to the clipboard as well.
QImage grabMonitorUnderPointer(QString &error);
// The same without touching the clipboard, for frames nobody asked to keep.
QImage grabMonitorPicture(QString &error);

// Why this session has no desktop to grab, or nothing when it has one. A
// station started without a display still draws its windows, but only into
// memory: a grab would return a picture of nothing. The reason is the German
// source text of its translation in context "vorlinex::DesktopSource".
const char *desktopMissing();

} // namespace vorlinex
