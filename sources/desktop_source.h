#pragma once

// The desktop as a source: the whole monitor under the mouse pointer, without
// the pointer and without the station's own main window.

#include "sources/frame_source.h"

#include <functional>
#include <optional>

namespace vorlinex {

class DesktopSource final : public FrameSource {
    Q_DECLARE_TR_FUNCTIONS(vorlinex::DesktopSource)
public:
    // `hideMainWindow` runs before the grab, `restoreMainWindow` after it;
    // the latter decides itself whether the window comes back.
    DesktopSource(std::function<void()> hideMainWindow, std::function<void()> restoreMainWindow);

    QImage grabFrame(TranslatedText &error) override;

    // Wait before every grab, so that the hidden window has left the screen.
    static constexpr int kGrabDelayMs = 500;

    // Why this session has no desktop to grab, or nothing when it has one. A
    // station started without a display still draws its windows, but only into
    // memory: a grab would return a picture of nothing.
    static std::optional<TranslatedText> missingDisplay();
    // The monitor under the pointer, copied to the clipboard as well.
    static QImage grabMonitorUnderPointer(TranslatedText &error);
    // The same without touching the clipboard, for frames nobody asked to keep.
    static QImage grabMonitorPicture(TranslatedText &error);

private:
    std::function<void()> hideMainWindow_;
    std::function<void()> restoreMainWindow_;
};

} // namespace vorlinex
