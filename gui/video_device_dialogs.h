#pragma once

// The video device's own dialogs, one per scope: its controls ("Video
// Dialog"), its stream format ("Video Format") and its input and video
// standard ("Video In/Out"). Each is modal and does nothing for a device
// that has nothing of its scope.

#include "sources/video_stream.h"

#include <QWidget>

#include <optional>

namespace vorlinex {

class VideoDevice;
class VideoDeviceSource;

// Every control the device reports, each applied as it is changed.
void showDeviceControlsDialog(VideoDevice &device, QWidget *parent);
// Pixel format, frame size and frame rate, applied to the stream with OK;
// returns what was applied, nothing when the dialog was left otherwise.
std::optional<StreamRequest> showDeviceFormatDialog(VideoDevice &device, VideoDeviceSource &source, QWidget *parent);
// The input and, for analogue grabbers, the video standard, each applied as it is chosen.
void showDeviceInputDialog(VideoDevice &device, QWidget *parent);

} // namespace vorlinex
