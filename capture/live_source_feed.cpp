#include "capture/live_source_feed.h"

namespace vorlinex {

LiveSourceFeed::LiveSourceFeed(LiveFrameEncoder &encoder, const StationSettings &settings, QObject *parent)
    : QObject(parent), encoder_(encoder), settings_(settings)
{
    grabTimer_.setInterval(kGrabSpacing);
    connect(&grabTimer_, &QTimer::timeout, this, &LiveSourceFeed::grab);
    // Set on the server's threads; followed here, on this object's thread.
    connect(&encoder_, &LiveFrameEncoder::watchedChanged, this, &LiveSourceFeed::updateGrabbing);
}

void LiveSourceFeed::setGrab(SourceKind source, Grab grab)
{
    grabs_[source] = std::move(grab);
    followSource();
}

LiveSourceFeed::Grab LiveSourceFeed::chosenGrab() const
{
    const auto grab = grabs_.find(settings_.source);
    return grab == grabs_.end() ? Grab() : grab->second;
}

void LiveSourceFeed::followSource()
{
    // A frame of the source chosen before is not this source's live frame.
    encoder_.dropFrame();
    encoder_.setFramesOnRequest(bool(chosenGrab()));
    updateGrabbing();
}

void LiveSourceFeed::offerDeviceFrame(const QImage &frame, LiveStamp stamp)
{
    if (settings_.source == SourceKind::VideoDevice)
        encoder_.offerFrame(frame, settings_.picture.jpegQuality, std::move(stamp));
}

void LiveSourceFeed::deviceStopped()
{
    if (settings_.source == SourceKind::VideoDevice)
        encoder_.dropFrame();
}

void LiveSourceFeed::updateGrabbing()
{
    const bool wanted = encoder_.watched() && chosenGrab();
    if (wanted == grabTimer_.isActive())
        return;
    if (!wanted) {
        grabTimer_.stop();
        // The next viewer would first get this grab, however old it is by then.
        encoder_.dropFrame();
        return;
    }
    // A new viewer sees a picture at once, not after the first spacing.
    grabTimer_.start();
    grab();
}

void LiveSourceFeed::grab()
{
    const Grab chosen = chosenGrab();
    if (!chosen)
        return;
    const QImage frame = chosen();
    if (!frame.isNull())
        encoder_.offerFrame(frame, settings_.picture.jpegQuality);
}

} // namespace vorlinex
