/*
 * Runs the region tools as handlers of button clicks and view signals, with the checked state of
 * the switches telling which tool is open. The two tools on the live view see to the picture first
 * and the region second, because loadRegion fits a region to the picture the view holds at that
 * moment. From then on selectionChanged carries each mouse edit to a handler that corrects or
 * feathers the region, puts it back into the view and saves it. The view's setters raise no
 * signal, so these handlers can set a region without being called again by it.
 */
#include "gui/region_tool_set.h"

#include "base/event_pump.h"
#include "base/station_files.h"
#include "capture/picture_producer.h"
#include "gui/picture_view.h"
#include "gui/web_page_source.h"
#include "image/image_ops.h"
#include "image/selection_file.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalBlocker>

namespace vorlinex {

namespace {

// Names without a folder; loadRegion and saveRegion put stationFolder_ in front.
const QString kCaptureRegionFile = stationFileName(StationFile::CaptureRegion);
const QString kMaskRegionsFile = stationFileName(StationFile::MaskRegion);
const QString kMotionRegionFile = stationFileName(StationFile::MotionRegion);
// Both corners belong to the rectangle, so it is 620 - 20 + 1 = 601 wide and 465 - 15 + 1 = 451
// high. selectRect clips it to the picture: at 320 x 240 it ends at (319, 239) and measures 300 x
// 225.
const QRect kDefaultCaptureRect = QRect(QPoint(20, 15), QPoint(620, 465));
const QRect kDefaultMotionRect = QRect(QPoint(30, 30), QPoint(600, 440));

// Height comes before width: the default capture rectangle reads "Selektion = h:451 x b:601". Each
// arg fills the lowest marker left, so the two calls must keep this order.
QString sizeText(const QRect &box)
{
    return QCoreApplication::translate("vorlinex::RegionToolSet", "Selektion = h:%1 x b:%2")
        .arg(box.height())
        .arg(box.width());
}

PictureView::RegionLook captureLook()
{
    PictureView::RegionLook look;
    look.outline = Qt::black;
    look.gripFill = Qt::yellow;
    look.gripBorder = Qt::black;
    look.shadeOutside = true;
    return look;
}

PictureView::RegionLook maskLook()
{
    PictureView::RegionLook look;
    look.shadeOutside = true;
    return look;
}

PictureView::RegionLook motionLook()
{
    PictureView::RegionLook look;
    look.outline = Qt::blue;
    look.gripFill = Qt::yellow;
    look.gripBorder = Qt::blue;
    // The mouse may take the motion region past the picture's edges, which the capture and mask
    // looks do not allow.
    look.clipToPicture = false;
    return look;
}

// setChecked emits toggled but not clicked, so the tool handlers would not run in any case; the
// blocker keeps toggled from other listeners too.
void release(QAbstractButton *toolSwitch)
{
    const QSignalBlocker block(toolSwitch);
    toolSwitch->setChecked(false);
}

} // namespace

RegionToolSet::RegionToolSet(Views views, Switches switches, const StationSettings &settings, WebPageSource &page,
                             PictureProducer &producer, QString stationFolder, SoftBorder maskSoftBorder,
                             QObject *parent)
    : QObject(parent), views_(views), switches_(switches), settings_(settings), page_(page), producer_(producer),
      stationFolder_(std::move(stationFolder)), maskSoftBorder_(std::move(maskSoftBorder))
{
    // A checkable button has already changed its state when clicked arrives, so the handlers read
    // the new state from isChecked.
    connect(switches_.selection, &QAbstractButton::clicked, this, &RegionToolSet::onSelectionToolClicked);
    connect(switches_.mask, &QAbstractButton::clicked, this, &RegionToolSet::onMaskToolClicked);
    connect(switches_.motionSelection, &QAbstractButton::clicked, this, &RegionToolSet::onMotionSelectionToolClicked);
    connect(switches_.autofit, &QAbstractButton::clicked, this, &RegionToolSet::onAutofitClicked);
    connect(views_.live, &PictureView::selectionChanged, this, &RegionToolSet::onLiveRegionChanged);
    // Only displays the size while the mouse is still at work or rests on a grip; saving waits for
    // selectionChanged.
    const auto reportSize = [this](const QRect &box) { emit statusChanged(StatusPanel::Count, sizeText(box)); };
    connect(views_.live, &PictureView::selectionChanging, this, reportSize);
    connect(views_.live, &PictureView::mouseInResizingGrip, this, reportSize);
    connect(views_.live, &PictureView::doubleClicked, this, &RegionToolSet::onLiveViewDoubleClicked);
    // Every change and every loss of focus feathers the mask regions once more and saves them.
    connect(views_.preview, &PictureView::selectionChanged, this, &RegionToolSet::onMaskRegionsChanged);
    // An empty region is skipped, so a preview that merely loses the focus does not replace the
    // saved masks by nothing.
    connect(views_.preview, &PictureView::focusLost, this, [this] {
        if (!views_.preview->region().isEmpty())
            onMaskRegionsChanged();
    });
}

// A missing file is an ordinary case and gives a silent false; an unreadable one gives false and
// an error message. Either way the view keeps the region it had and the caller decides on a
// replacement. The path is joined by plain concatenation, so stationFolder_ has to end with a
// separator.
bool RegionToolSet::loadRegion(PictureView *view, const QString &fileName)
{
    const QString path = stationFolder_ + fileName;
    if (!QFileInfo::exists(path))
        return false;
    auto loaded = loadSelectionFile(path);
    if (auto *message = std::get_if<TranslatedText>(&loaded)) {
        emit errorOccurred(*message);
        return false;
    }
    Region region = std::get<Region>(std::move(loaded));
    region.fitTo(view->picture().size());
    view->setRegion(region);
    return true;
}

void RegionToolSet::saveRegion(const PictureView *view, const QString &fileName)
{
    if (auto failed = saveSelectionFile(view->region(), stationFolder_ + fileName))
        emit errorOccurred(*failed);
}

bool RegionToolSet::loadMotionRegion()
{
    return loadRegion(views_.live, kMotionRegionFile);
}

// The test is on the view's region, not on the result of loading: a file that holds an empty
// region also ends as the whole picture, while a failed load keeps a region the view already had.
void RegionToolSet::loadMotionRegionOrWholePicture()
{
    loadMotionRegion();
    if (views_.live->region().isEmpty())
        views_.live->selectWholePicture();
}

void RegionToolSet::loadMaskRegionsIntoLiveView()
{
    loadRegion(views_.live, kMaskRegionsFile);
}

bool RegionToolSet::maskToolDown() const
{
    return switches_.mask->isChecked();
}

void RegionToolSet::releaseMaskTool()
{
    release(switches_.mask);
}

void RegionToolSet::releaseSelectionTool()
{
    release(switches_.selection);
}

// Any sender other than these two buttons releases both tools. The mask switch is not touched
// here.
void RegionToolSet::releaseTools(Sender except)
{
    if (except != Sender::MotionSelectionButton)
        release(switches_.motionSelection);
    if (except != Sender::SelectionButton)
        release(switches_.selection);
}

void RegionToolSet::closeSelectionTool()
{
    release(switches_.selection);
    if (settings_.source == SourceKind::WebPage)
        emit viewVisibilityRequested(views_.live, false);
}

void RegionToolSet::showPageInLiveView()
{
    // The page as rendered; the screen grab of the browser is the fallback.
    QImage picture = page_.renderPage();
    if (picture.isNull())
        picture = page_.grabFromScreen();
    views_.live->setPicture(picture);
}

void RegionToolSet::onSelectionToolClicked()
{
    PictureView *live = views_.live;
    emit stopRequested(Sender::SelectionButton);
    // The session is stopped: repaints and clicks only; the switch's state is read after the wait.
    processPendingMessages();
    const bool open = switches_.selection->isChecked();
    // The motion tool draws on the same view, so its region has to go before the capture look is
    // applied.
    live->removeRegion();
    live->setCursor(Qt::PointingHandCursor);
    live->setOutlineVisible(open);
    emit viewVisibilityRequested(live, true);
    live->setRegionLook(captureLook());

    if (!open) {
        emit captureTimerPauseRequested();
        live->setOutlineVisible(false);
        if (settings_.source == SourceKind::WebPage)
            emit viewVisibilityRequested(live, false);
        live->setInteraction(PictureView::Interaction::None);
        live->unsetCursor();
        // The closed tool is painted; the capture timer is off.
        processPendingMessages();
        return;
    }

    emit previewHideRequested();
    live->unsetCursor();
    if (settings_.source == SourceKind::WebPage)
        showPageInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        emit pictureRequested(Sender::SelectionButton);
    emit viewVisibilityRequested(live, true);
    live->setInteraction(PictureView::Interaction::DrawRectangles);
    // Needs the picture set above. Neither branch raises selectionChanged, so the capture file
    // stays as it is until the mouse has changed the region.
    if (!loadRegion(live, kCaptureRegionFile))
        live->selectRect(kDefaultCaptureRect);
    emit liveStreamHoldRequested();
    emit statusChanged(StatusPanel::Activity, tr("Bereich selektieren der als Bild gespeichert werden soll !"));
}

void RegionToolSet::onMaskToolClicked()
{
    PictureView *preview = views_.preview;
    if (!switches_.mask->isChecked()) {
        emit stopRequested(Sender::MaskButton);
        return;
    }
    emit viewVisibilityRequested(preview, false);
    // Repaints, clicks and a tick of a running session, which already sees the mask tool down and keeps the preview
    // raw.
    processPendingMessages();
    emit previewRequested(Sender::MaskButton);
    // The raw preview is painted before the mask regions are laid over it.
    processPendingMessages();
    // Taken from the producer, not from the mask file; onMaskRegionsChanged hands the producer the
    // same region that it saves.
    preview->setRegion(producer_.previewRegion());
    preview->setInteraction(PictureView::Interaction::DrawRectangles);
    preview->setRegionLook(maskLook());
    preview->setOutlineVisible(true);
    emit statusChanged(StatusPanel::Activity,
                       tr("Bereich selektieren der als Maske das Bild verdecken soll, mehrfache Selektionen "
                          "mit gedrückter Umschalttaste möglich!"));
}

// Works on a copy and asks for the border width anew each time, so a changed setting takes effect
// with the next edit or loss of focus. The feathered copy must be back in the view before
// saveRegion, which reads the region from there.
void RegionToolSet::onMaskRegionsChanged()
{
    Region region = views_.preview->region();
    region.setMaskDepth(8);
    featherMask(region, maskSoftBorder_());
    views_.preview->setRegion(region);
    producer_.setPreviewRegion(region);
    saveRegion(views_.preview, kMaskRegionsFile);
}

// The picture is renewed before the switch is read, so releasing the tool brings a fresh page or
// desktop picture too.
void RegionToolSet::onMotionSelectionToolClicked()
{
    PictureView *live = views_.live;
    emit stopRequested(Sender::MotionSelectionButton);
    if (settings_.source == SourceKind::WebPage)
        showPageInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        emit pictureRequested(Sender::MotionSelectionButton);
    if (!switches_.motionSelection->isChecked()) {
        emit statusChanged(StatusPanel::Activity, QString());
        return;
    }
    emit liveStreamHoldRequested();
    emit viewVisibilityRequested(live, true);
    live->setOutlineVisible(true);
    // The live view is painted before its region is loaded; the session is stopped.
    processPendingMessages();
    live->setInteraction(PictureView::Interaction::DrawRectangles);
    live->setRegionLook(motionLook());
    if (!loadRegion(live, kMotionRegionFile))
        live->selectRect(kDefaultMotionRect);
    emit statusChanged(StatusPanel::Activity, tr("Bereich selektieren der als Bewegungssteuerung ausgewertet wird !"));
}

void RegionToolSet::onLiveRegionChanged()
{
    PictureView *live = views_.live;
    const QRect box = live->region().boundingBox();
    // A box that ends in row 0 or column 0 counts as no selection: (0, 0) to (0, 5) has right() ==
    // 0 and becomes the whole picture, while the single pixel (1, 1) is kept.
    if (live->region().isEmpty() || box.bottom() == 0 || box.right() == 0)
        live->selectWholePicture();
    // If both switches are down the capture file wins; if neither is, the size is shown but
    // nothing is saved.
    if (switches_.selection->isChecked())
        saveRegion(live, kCaptureRegionFile);
    else if (switches_.motionSelection->isChecked())
        saveRegion(live, kMotionRegionFile);
    emit statusChanged(StatusPanel::Count, sizeText(live->region().boundingBox()));
}

void RegionToolSet::onLiveViewDoubleClicked()
{
    if (switches_.selection->isChecked())
        views_.live->selectRect(kDefaultCaptureRect);
}

void RegionToolSet::onAutofitClicked()
{
    const bool fit = switches_.autofit->isChecked();
    views_.live->setFitToWindow(fit);
    views_.preview->setFitToWindow(fit);
    // Both views change scale together, and the stop is requested only after they have.
    if (!fit) {
        views_.live->setZoom100();
        views_.preview->setZoom100();
    }
    emit stopRequested(Sender::AutofitButton);
}

} // namespace vorlinex
