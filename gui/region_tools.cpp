// The main window's three region tools: the capture region, the mask regions
// and the motion region, drawn with the mouse and kept in selection files.

#include "base/event_pump.h"
#include "base/station_log.h"
#include "gui/main_window.h"
#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "gui/web_page_source.h"
#include "image/image_ops.h"
#include "image/selection_file.h"

#include <QFileInfo>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QToolButton>

namespace vorlinex {

namespace {

// Stands in when the capture file is missing or unreadable, and comes back on a double click. The
// second point lies inside the rectangle, which makes it 601 wide and 451 high.
const QRect kDefaultCaptureRect = QRect(QPoint(20, 15), QPoint(620, 465));
// 571 x 411 pixels with both corners included. selectRect clips it to the picture: at 500 x 400 it
// runs from (30, 30) to (499, 399), which is 470 x 370.
const QRect kDefaultMotionRect = QRect(QPoint(30, 30), QPoint(600, 440));

// Height is given first, then width, and both edges count: a box from (30, 30) to (600, 440) reads
// "Selektion = h:411 x b:571".
QString sizeText(const QRect &box)
{
    return QStringLiteral("Selektion = h:%1 x b:%2").arg(box.height()).arg(box.width());
}

// Fields not set here keep the defaults of RegionLook, so the capture region is also animated,
// movable, resizable and held inside the picture.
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
    // Lets the mouse drag or stretch the motion region beyond the picture.
    look.clipToPicture = false;
    return look;
}

} // namespace

// No separator is inserted, so programPath must end with one.
QString MainWindow::stationFile(const QString &name) const
{
    return parts_.programPath + name;
}

// Returns true only when the view has received the file's region. A missing file is passed over
// silently, an unreadable one is reported, and in both cases the view's present region stays, so
// callers that need a region must supply one.
bool MainWindow::loadRegionInto(PictureView *view, const QString &fileName)
{
    const QString path = stationFile(fileName);
    if (!QFileInfo::exists(path))
        return false;
    auto loaded = loadSelectionFile(path);
    if (auto *message = std::get_if<QString>(&loaded)) {
        reportError(*message);
        return false;
    }
    Region region = std::get<Region>(std::move(loaded));
    // Fitting looks at the picture now in the view; a picture set later does not fit the region
    // again, so callers set the picture first.
    region.fitTo(view->picture().size());
    view->setRegion(region);
    return true;
}

void MainWindow::saveRegionOf(PictureView *view, const QString &fileName)
{
    // saveSelectionFile returns a message only on failure; the region in the view is the same
    // either way.
    if (auto failed = saveSelectionFile(view->region(), stationFile(fileName)))
        reportError(*failed);
}

void MainWindow::showBrowserInLiveView()
{
    // The page as rendered; the screen grab of the browser is the fallback.
    QImage page = webSource_->renderPage();
    if (page.isNull())
        page = webSource_->grabFromScreen();
    ui_.liveView->setPicture(page);
}

// Opens or closes the capture tool according to the button's state after the stop. Clicks
// delivered by processPendingMessages can flip the button once more, so a state read on entry
// could be out of date.
void MainWindow::onSelectionToolClicked()
{
    session_->Stop_AdvGlowButtonClick(Sender::SelectionButton);
    // The session is stopped: repaints and clicks only; the button's state is read after the wait.
    processPendingMessages();
    const bool open = ui_.selectionButton->isChecked();
    ui_.liveView->removeRegion();
    ui_.liveView->setCursor(Qt::PointingHandCursor);
    ui_.liveView->setOutlineVisible(open);
    showView(ui_.liveView, true);
    ui_.liveView->setRegionLook(captureLook());

    if (!open) {
        // Comes before the messages are processed below, so that the wait does not let a capture
        // tick in.
        session_->pauseCaptureTimer();
        ui_.liveView->setOutlineVisible(false);
        if (settings_.source == SourceKind::WebPage)
            showView(ui_.liveView, false);
        ui_.liveView->setInteraction(PictureView::Interaction::None);
        ui_.liveView->unsetCursor();
        // The closed tool is painted; the capture timer is off.
        processPendingMessages();
        return;
    }

    hidePreview();
    ui_.liveView->unsetCursor();
    if (settings_.source == SourceKind::WebPage)
        showBrowserInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        savePictureNow(Sender::SelectionButton);
    showView(ui_.liveView, true);
    ui_.liveView->setInteraction(PictureView::Interaction::DrawRectangles);
    // The picture is in place by now, as the fit requires. Setting the region raises no signal, so
    // opening the tool does not write the file.
    if (!loadRegionInto(ui_.liveView, QStringLiteral("Vorlix.sel")))
        ui_.liveView->selectRect(kDefaultCaptureRect);
    // The region is drawn on a still picture.
    disconnectDevice();
    setStatus(0, QStringLiteral("Bereich selektieren der als Bild gespeichert werden soll !"));
}

// Unlike the other two tools, opening this one does not stop the session, which is why a tick may
// arrive during the first wait.
void MainWindow::onMaskToolClicked()
{
    if (!ui_.maskButton->isChecked()) {
        session_->Stop_AdvGlowButtonClick(Sender::MaskButton);
        return;
    }
    showView(ui_.previewView, false);
    // Repaints, clicks and a tick of a running session, which already sees the mask tool down and keeps the preview
    // raw.
    processPendingMessages();
    togglePreview(Sender::MaskButton);
    // The raw preview is painted before the mask regions are laid over it.
    processPendingMessages();
    ui_.previewView->setRegion(producer_->previewRegion());
    ui_.previewView->setInteraction(PictureView::Interaction::DrawRectangles);
    ui_.previewView->setRegionLook(maskLook());
    ui_.previewView->setOutlineVisible(true);
    setStatus(0,
              QStringLiteral("Bereich selektieren der als Maske das Bild verdecken soll, mehrfache Selektionen mit "
                             "gedrückter Umschalttaste möglich!"));
}

// Runs after each mouse edit of the preview. The soft border is read from the settings dialog at
// that moment, so a new width applies from the next run on.
void MainWindow::onMaskRegionsChanged()
{
    Region region = ui_.previewView->region();
    region.setMaskDepth(8);
    featherMask(region, settingsDialog_->SoftBorder_AdvSpinEdit->value());
    // Raises no selectionChanged, so this handler does not call itself. It has to precede
    // saveRegionOf, which saves what the view holds, not the local copy.
    ui_.previewView->setRegion(region);
    producer_->setPreviewRegion(region);
    saveRegionOf(ui_.previewView, QStringLiteral("CaptureMask.sel"));
}

void MainWindow::onMotionSelectionToolClicked()
{
    session_->Stop_AdvGlowButtonClick(Sender::MotionSelectionButton);
    if (settings_.source == SourceKind::WebPage)
        showBrowserInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        savePictureNow(Sender::MotionSelectionButton);
    // Read only after the picture has been renewed, so a release also leaves a fresh page or
    // desktop picture; what follows applies to opening alone.
    if (!ui_.motionSelectionButton->isChecked()) {
        setStatus(0, QString());
        return;
    }
    disconnectDevice();
    showView(ui_.liveView, true);
    ui_.liveView->setOutlineVisible(true);
    // The live view is painted before its region is loaded; the session is stopped.
    processPendingMessages();
    ui_.liveView->setInteraction(PictureView::Interaction::DrawRectangles);
    ui_.liveView->setRegionLook(motionLook());
    if (!loadRegionInto(ui_.liveView, QStringLiteral("VorlixMotion.sel")))
        ui_.liveView->selectRect(kDefaultMotionRect);
    setStatus(0, QStringLiteral("Bereich selektieren der als Bewegungssteuerung ausgewertet wird !"));
}

// Replaces an unusable selection by the whole picture, then saves and displays the result. The
// size is read from the view again at the end because box may describe the region before its
// replacement.
void MainWindow::onLiveRegionChanged()
{
    const QRect box = ui_.liveView->region().boundingBox();
    // Catches boxes that end in the first row or column: one from (0, 0) to (7, 0) has bottom() ==
    // 0 and is replaced, one from (0, 0) to (7, 1) is kept.
    if (ui_.liveView->region().isEmpty() || box.bottom() == 0 || box.right() == 0)
        ui_.liveView->selectWholePicture();
    // The capture button is asked first, so one edit goes to one file at most.
    if (ui_.selectionButton->isChecked())
        saveRegionOf(ui_.liveView, QStringLiteral("Vorlix.sel"));
    else if (ui_.motionSelectionButton->isChecked())
        saveRegionOf(ui_.liveView, QStringLiteral("VorlixMotion.sel"));
    setStatus(1, sizeText(ui_.liveView->region().boundingBox()));
}

void MainWindow::onLiveViewDoubleClicked()
{
    if (ui_.selectionButton->isChecked())
        ui_.liveView->selectRect(kDefaultCaptureRect);
}

// Leaving the fit puts both views at 100 %. The stop comes last, when the views already have their
// new scale.
void MainWindow::onAutofitClicked()
{
    const bool fit = ui_.autofitButton->isChecked();
    ui_.liveView->setFitToWindow(fit);
    ui_.previewView->setFitToWindow(fit);
    if (!fit) {
        ui_.liveView->setZoom100();
        ui_.previewView->setZoom100();
    }
    session_->Stop_AdvGlowButtonClick(Sender::AutofitButton);
}

// A failed load is not an error here: the view's region decides, and an empty one becomes the
// whole picture. takeMotionRegion follows so that it meets the final region.
void MainWindow::loadMotionRegionIntoLiveView()
{
    loadRegionInto(ui_.liveView, QStringLiteral("VorlixMotion.sel"));
    if (ui_.liveView->region().isEmpty())
        ui_.liveView->selectWholePicture();
    takeMotionRegion();
}

void MainWindow::connectRegionTools()
{
    connect(ui_.selectionButton, &QToolButton::clicked, this, &MainWindow::onSelectionToolClicked);
    connect(ui_.maskButton, &QToolButton::clicked, this, &MainWindow::onMaskToolClicked);
    connect(ui_.motionSelectionButton, &QToolButton::clicked, this, &MainWindow::onMotionSelectionToolClicked);
    connect(ui_.autofitButton, &QToolButton::clicked, this, &MainWindow::onAutofitClicked);
    connect(ui_.liveView, &PictureView::selectionChanged, this, &MainWindow::onLiveRegionChanged);
    // Serves both signals that carry a bounding box and only updates the status; the files are
    // written when the edit has ended.
    const auto reportSize = [this](const QRect &box) { setStatus(1, sizeText(box)); };
    connect(ui_.liveView, &PictureView::selectionChanging, this, reportSize);
    connect(ui_.liveView, &PictureView::mouseInResizingGrip, this, reportSize);
    connect(ui_.liveView, &PictureView::doubleClicked, this, &MainWindow::onLiveViewDoubleClicked);
    // Every change and every loss of focus feathers the mask regions once more and saves them.
    connect(ui_.previewView, &PictureView::selectionChanged, this, &MainWindow::onMaskRegionsChanged);
    // Without this test, a loss of focus with no masks drawn would save an empty region over the
    // mask file.
    connect(ui_.previewView, &PictureView::focusLost, this, [this] {
        if (!ui_.previewView->region().isEmpty())
            onMaskRegionsChanged();
    });
}

// Releases both live view tools unless the caller is one of their buttons, which keeps its own
// state. The blockers hold back toggled; clicked is not raised by setChecked anyway.
void MainWindow::releaseRegionTools(Sender except)
{
    if (except != Sender::MotionSelectionButton) {
        const QSignalBlocker block(ui_.motionSelectionButton);
        ui_.motionSelectionButton->setChecked(false);
    }
    if (except != Sender::SelectionButton) {
        const QSignalBlocker block(ui_.selectionButton);
        ui_.selectionButton->setChecked(false);
    }
}

// Changes only the button and, for a web page, the visibility of the live view; region, look and
// mouse interaction stay as they were.
void MainWindow::closeRegionTool()
{
    const QSignalBlocker block(ui_.selectionButton);
    ui_.selectionButton->setChecked(false);
    if (settings_.source == SourceKind::WebPage)
        showView(ui_.liveView, false);
}

bool MainWindow::maskToolDown() const
{
    return ui_.maskButton->isChecked();
}

} // namespace vorlinex
