/*
 * Joins the device list, the selection and one live stream into a frame source. selectDevice()
 * only records a choice; chosen() turns it into a list entry when a device is to be opened, and
 * connectDevice() starts the stream on that entry. request_ carries the wanted format to the next
 * connect, and a format applied to a running stream is stored there only once the device has
 * accepted it. Reading the lists or routing an input opens the device a second time beside the
 * stream. listDevices() has to come first, since an empty list makes chosen() fail.
 */
#include "sources/video_device_source.h"

#include "sources/simulated_video.h"

namespace vorlinex {

// The new second is found by comparing texts, so a text that does not sort after the last one only
// adds to the count. The new average is the mean of the old one and the frames counted, plus 0.5:
// 30 frames and an average of 15 give 22.5 + 0.5 = 23, shown as " 23".
std::optional<QString> FrameRateMeter::frame(const QString &frameTimeText)
{
    std::optional<QString> shown;
    if (lastFrameTimeText < frameTimeText) {
        averageRate = (framesThisSecond + averageRate) / 2 + 0.5;
        shown = QLatin1Char(' ') + QString::number(averageRate, 'f', 0);
        // The frame that brings the new text belongs to the new second: the count goes to 0 here
        // and to 1 below.
        framesThisSecond = 0;
    }
    lastFrameTimeText = frameTimeText;
    ++framesThisSecond;
    return shown;
}

VideoDeviceSource::VideoDeviceSource(DeviceCalls &system, std::unique_ptr<SimulatedVideo> simulated, QObject *parent)
    : QObject(parent), system_(system), simulated_(std::move(simulated))
{
    connect(&stream_, &VideoStream::newFrame, this, &VideoDeviceSource::newFrame);
    connect(&stream_, &VideoStream::deviceLost, this, &VideoDeviceSource::deviceLost);
    connect(&stream_, &VideoStream::deviceBack, this, &VideoDeviceSource::deviceBack);
}

VideoDeviceSource::~VideoDeviceSource()
{
    // The stream's thread talks to the simulated devices until it has stopped.
    stream_.stop();
}

void VideoDeviceSource::listDevices(const QString &deviceFolder)
{
    devices_ = listVideoDevices(system_, simulated_.get(), deviceFolder);
}

// Keeps the order of devices_ and repeats equal names, so a row of this list is the index
// selectDevice() expects.
QStringList VideoDeviceSource::deviceNames() const
{
    QStringList names;
    for (const VideoDeviceEntry &entry : devices_)
        names << entry.card;
    return names;
}

void VideoDeviceSource::selectDevice(int index, int instance)
{
    // A format chosen for one device means nothing to another.
    if (index != selectedIndex_ || instance != selectedInstance_)
        request_ = {};
    selectedIndex_ = index;
    selectedInstance_ = instance;
}

// The pointer leads into devices_ and holds only until listDevices() fills it again. On null,
// error has the reason.
const VideoDeviceEntry *VideoDeviceSource::chosen(TranslatedText &error) const
{
    if (devices_.empty()) {
        error = translatedText(tr, QT_TR_NOOP("Kein Video-Gerät vorhanden."));
        return nullptr;
    }
    if (selectedIndex_ < 0 || std::size_t(selectedIndex_) >= devices_.size()) {
        error = translatedText(tr, QT_TR_NOOP("Das Video-Gerät Nr. %1 ist nicht vorhanden (%2 Geräte gefunden)."),
                               selectedIndex_, devices_.size());
        return nullptr;
    }
    const std::optional<std::size_t> at = resolveDevice(devices_, selectedIndex_, selectedInstance_);
    if (!at) {
        error = translatedText(tr, QT_TR_NOOP("Das Video-Gerät \"%1\" Nr. %2 ist nicht vorhanden."),
                               devices_[std::size_t(selectedIndex_)].card, selectedInstance_);
        return nullptr;
    }
    return &devices_[*at];
}

// False does not have to mean that nothing runs: after the fallback start the stream is live while
// error tells of the refused format, so a caller who needs the state asks isConnected().
bool VideoDeviceSource::connectDevice(TranslatedText &error)
{
    if (isConnected())
        return true;
    const VideoDeviceEntry *entry = chosen(error);
    if (!entry)
        return false;
    if (stream_.start(*entry, request_, error))
        return true;
    // Width 0 means that no size was requested: the first attempt already left the format to the
    // device.
    if (request_.width == 0)
        return false;
    // A format the device refuses must not keep it dark: it runs with its own format then.
    TranslatedText second;
    if (stream_.start(*entry, StreamRequest{}, second))
        error = translatedText(tr, QT_TR_NOOP("%1 Es läuft mit seinem eigenen Format weiter."), error);
    return false;
}

void VideoDeviceSource::disconnectDevice()
{
    stream_.stop();
}

void VideoDeviceSource::readLists()
{
    // Cleared first, so a device that cannot be opened leaves empty lists and input -1, not the
    // values of the one read before.
    formats_.clear();
    inputs_.clear();
    currentInput_ = -1;
    TranslatedText error;
    const std::unique_ptr<VideoDevice> device = openChosen(error);
    if (!device)
        return;
    formats_ = device->formats();
    inputs_ = device->inputs();
    currentInput_ = device->currentInput();
}

std::unique_ptr<VideoDevice> VideoDeviceSource::openChosen(TranslatedText &error) const
{
    const VideoDeviceEntry *entry = chosen(error);
    return entry ? VideoDevice::open(*entry, error) : nullptr;
}

bool VideoDeviceSource::applyFormat(int index, TranslatedText &error)
{
    if (index < 0 || std::size_t(index) >= formats_.size()) {
        error = formats_.empty() ? translatedText(tr, QT_TR_NOOP("Das Video-Gerät meldet keine Formate."))
                                 : translatedText(tr, QT_TR_NOOP("Das Format Nr. %1 ist nicht vorhanden (%2 Formate)."),
                                                  index, formats_.size());
        return false;
    }
    // The interval 0/0 asks for no frame rate: the stream sets one only when both parts are above
    // 0.
    const StreamFormat &format = formats_[std::size_t(index)];
    return applyStreamRequest({format.pixelFormat, format.maxWidth, format.maxHeight, {0, 0}}, error);
}

bool VideoDeviceSource::applyStreamRequest(const StreamRequest &wanted, TranslatedText &error)
{
    if (!isConnected()) {
        request_ = wanted;
        return true;
    }
    // A stream restarted for nothing costs a real camera its exposure and a moment of pictures.
    if (wanted.pixelFormat == request_.pixelFormat && wanted.width == request_.width && wanted.height == request_.height
        && wanted.interval.numerator == request_.interval.numerator
        && wanted.interval.denominator == request_.interval.denominator)
        return true;
    // Taken from the stream, not from the selection, so the restart stays on the running device
    // even when another has been selected since.
    const VideoDeviceEntry entry = stream_.entry();
    const bool paused = stream_.isPaused();
    if (!stream_.start(entry, wanted, error)) {
        // The device refused it: back to what ran before, and the request stays as it was.
        TranslatedText ignored;
        // If this start fails too, the stream stays stopped; error still holds the reason of the
        // first refusal.
        stream_.start(entry, request_, ignored);
        stream_.setPaused(paused);
        return false;
    }
    stream_.setPaused(paused);
    request_ = wanted;
    return true;
}

TranslatedText VideoDeviceSource::notConnected()
{
    return translatedText(tr, QT_TR_NOOP("Das Video-Gerät ist nicht verbunden."));
}

bool VideoDeviceSource::routeInput(int index, TranslatedText &error)
{
    if (!isConnected()) {
        error = notConnected();
        return false;
    }
    // Goes through its own short-lived VideoDevice, so the stream is not restarted; currentInput_
    // changes only after the device has taken the input.
    const std::unique_ptr<VideoDevice> device = VideoDevice::open(stream_.entry(), error);
    if (!device || !device->setInput(index, error))
        return false;
    currentInput_ = index;
    return true;
}

QImage VideoDeviceSource::grabFrame(TranslatedText &error)
{
    // A disconnected device (a region being drawn) still gives its last picture.
    if (stream_.isLost()) {
        error = translatedText(
            tr, QT_TR_NOOP("Das Video-Gerät \"%1\" (%2) ist nicht verfügbar, es wird kein Bild gespeichert."),
            stream_.entry().card, stream_.entry().path);
        return {};
    }
    // The stream keeps 32-bit pixels for painting; a picture is made of 24-bit RGB.
    QImage frame = sample().convertToFormat(QImage::Format_RGB888);
    // A null sample stays null through the conversion. The reason then follows the state:
    // connected but no frame yet, no usable selection (chosen() has filled error), or a selected
    // device that is not connected.
    if (frame.isNull() && isConnected())
        error = translatedText(tr, QT_TR_NOOP("Das Video-Gerät \"%1\" hat noch kein Bild geliefert."),
                               stream_.entry().card);
    else if (frame.isNull() && chosen(error))
        error = notConnected();
    return frame;
}

std::optional<QString> VideoDeviceSource::countFrame(const QString &frameTimeText)
{
    return rate.frame(frameTimeText);
}

} // namespace vorlinex
