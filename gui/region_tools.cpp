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

const QRect kDefaultCaptureRect = QRect(QPoint(20, 15), QPoint(620, 465));
const QRect kDefaultMotionRect = QRect(QPoint(30, 30), QPoint(600, 440));

QString sizeText(const QRect &box)
{
    return QStringLiteral("Selektion = h:%1 x b:%2").arg(box.height()).arg(box.width());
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
    look.clipToPicture = false;
    return look;
}

} // namespace

QString MainWindow::stationFile(const QString &name) const
{
    return parts_.programPath + name;
}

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
    region.fitTo(view->picture().size());
    view->setRegion(region);
    return true;
}

void MainWindow::saveRegionOf(PictureView *view, const QString &fileName)
{
    if (auto failed = saveSelectionFile(view->region(), stationFile(fileName)))
        reportError(*failed);
}

void MainWindow::showBrowserInLiveView()
{
    // The page as rendered; the screen grab of the browser is the fallback.
    QImage page = webSource_->DrawBrowserToBitmap();
    if (page.isNull())
        page = webSource_->GrabBrowserWindow();
    Cap_ImageEnView->setPicture(page);
}

void MainWindow::Selection_AdvGlowButtonClick()
{
    session_->stop(Sender::SelectionButton);
    // The session is stopped: repaints and clicks only; the button's state is read after the wait.
    processPendingMessages();
    const bool open = Selection_AdvGlowButton->isChecked();
    Cap_ImageEnView->removeRegion();
    Cap_ImageEnView->setCursor(Qt::PointingHandCursor);
    Cap_ImageEnView->setOutlineVisible(open);
    showView(Cap_ImageEnView, true);
    Cap_ImageEnView->setRegionLook(captureLook());

    if (!open) {
        session_->pauseCaptureTimer();
        Cap_ImageEnView->setOutlineVisible(false);
        if (settings_.source == SourceKind::WebPage)
            showView(Cap_ImageEnView, false);
        Cap_ImageEnView->setInteraction(PictureView::Interaction::None);
        Cap_ImageEnView->unsetCursor();
        // The closed tool is painted; the capture timer is off.
        processPendingMessages();
        return;
    }

    hidePreview();
    Cap_ImageEnView->unsetCursor();
    if (settings_.source == SourceKind::WebPage)
        showBrowserInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        Save_AdvGlowButtonClick(Sender::SelectionButton);
    showView(Cap_ImageEnView, true);
    Cap_ImageEnView->setInteraction(PictureView::Interaction::DrawRectangles);
    if (!loadRegionInto(Cap_ImageEnView, QStringLiteral("Vorlix.sel")))
        Cap_ImageEnView->selectRect(kDefaultCaptureRect);
    // The region is drawn on a still picture.
    disconnectDevice();
    setStatus(0, QStringLiteral("Bereich selektieren der als Bild gespeichert werden soll !"));
}

void MainWindow::Mask_AdvGlowButtonClick()
{
    if (!Mask_AdvGlowButton->isChecked()) {
        session_->stop(Sender::MaskButton);
        return;
    }
    showView(Preview_ImageEnView, false);
    // Repaints, clicks and a tick of a running session, which already sees the mask tool down and keeps the preview
    // raw.
    processPendingMessages();
    Preview_AdvGlowButtonClick(Sender::MaskButton);
    // The raw preview is painted before the mask regions are laid over it.
    processPendingMessages();
    Preview_ImageEnView->setRegion(producer_->previewRegion());
    Preview_ImageEnView->setInteraction(PictureView::Interaction::DrawRectangles);
    Preview_ImageEnView->setRegionLook(maskLook());
    Preview_ImageEnView->setOutlineVisible(true);
    setStatus(0,
              QStringLiteral("Bereich selektieren der als Maske das Bild verdecken soll, mehrfache Selektionen mit "
                             "gedrückter Umschalttaste möglich!"));
}

void MainWindow::Preview_ImageEnViewSelectionChange()
{
    Region region = Preview_ImageEnView->region();
    region.setMaskDepth(8);
    featherMask(region, Tool_Form->controls().maskFeatherSpin->value());
    Preview_ImageEnView->setRegion(region);
    producer_->setPreviewRegion(region);
    saveRegionOf(Preview_ImageEnView, QStringLiteral("CaptureMask.sel"));
}

void MainWindow::MotionSelection_AdvGlowButtonClick()
{
    session_->stop(Sender::MotionSelectionButton);
    if (settings_.source == SourceKind::WebPage)
        showBrowserInLiveView();
    else if (settings_.source == SourceKind::Desktop)
        Save_AdvGlowButtonClick(Sender::MotionSelectionButton);
    if (!MotionSelection_AdvGlowButton->isChecked()) {
        setStatus(0, QString());
        return;
    }
    disconnectDevice();
    showView(Cap_ImageEnView, true);
    Cap_ImageEnView->setOutlineVisible(true);
    // The live view is painted before its region is loaded; the session is stopped.
    processPendingMessages();
    Cap_ImageEnView->setInteraction(PictureView::Interaction::DrawRectangles);
    Cap_ImageEnView->setRegionLook(motionLook());
    if (!loadRegionInto(Cap_ImageEnView, QStringLiteral("VorlixMotion.sel")))
        Cap_ImageEnView->selectRect(kDefaultMotionRect);
    setStatus(0, QStringLiteral("Bereich selektieren der als Bewegungssteuerung ausgewertet wird !"));
}

void MainWindow::Cap_ImageEnViewSelectionChange()
{
    const QRect box = Cap_ImageEnView->region().boundingBox();
    if (Cap_ImageEnView->region().isEmpty() || box.bottom() == 0 || box.right() == 0)
        Cap_ImageEnView->selectWholePicture();
    if (Selection_AdvGlowButton->isChecked())
        saveRegionOf(Cap_ImageEnView, QStringLiteral("Vorlix.sel"));
    else if (MotionSelection_AdvGlowButton->isChecked())
        saveRegionOf(Cap_ImageEnView, QStringLiteral("VorlixMotion.sel"));
    setStatus(1, sizeText(Cap_ImageEnView->region().boundingBox()));
}

void MainWindow::Cap_ImageEnViewDblClick()
{
    if (Selection_AdvGlowButton->isChecked())
        Cap_ImageEnView->selectRect(kDefaultCaptureRect);
}

void MainWindow::Autofit_AdvGlowButtonClick()
{
    const bool fit = Autofit_AdvGlowButton->isChecked();
    Cap_ImageEnView->setFitToWindow(fit);
    Preview_ImageEnView->setFitToWindow(fit);
    if (!fit) {
        Cap_ImageEnView->setZoom100();
        Preview_ImageEnView->setZoom100();
    }
    session_->stop(Sender::AutofitButton);
}

void MainWindow::loadMotionRegionIntoLiveView()
{
    loadRegionInto(Cap_ImageEnView, QStringLiteral("VorlixMotion.sel"));
    if (Cap_ImageEnView->region().isEmpty())
        Cap_ImageEnView->selectWholePicture();
    takeMotionRegion();
}

void MainWindow::connectRegionTools()
{
    connect(Selection_AdvGlowButton, &QToolButton::clicked, this, &MainWindow::Selection_AdvGlowButtonClick);
    connect(Mask_AdvGlowButton, &QToolButton::clicked, this, &MainWindow::Mask_AdvGlowButtonClick);
    connect(MotionSelection_AdvGlowButton, &QToolButton::clicked, this,
            &MainWindow::MotionSelection_AdvGlowButtonClick);
    connect(Autofit_AdvGlowButton, &QToolButton::clicked, this, &MainWindow::Autofit_AdvGlowButtonClick);
    connect(Cap_ImageEnView, &PictureView::selectionChanged, this, &MainWindow::Cap_ImageEnViewSelectionChange);
    const auto reportSize = [this](const QRect &box) { setStatus(1, sizeText(box)); };
    connect(Cap_ImageEnView, &PictureView::selectionChanging, this, reportSize);
    connect(Cap_ImageEnView, &PictureView::mouseInResizingGrip, this, reportSize);
    connect(Cap_ImageEnView, &PictureView::doubleClicked, this, &MainWindow::Cap_ImageEnViewDblClick);
    // Every change and every loss of focus feathers the mask regions once more and saves them.
    connect(Preview_ImageEnView, &PictureView::selectionChanged, this, &MainWindow::Preview_ImageEnViewSelectionChange);
    connect(Preview_ImageEnView, &PictureView::focusLost, this, [this] {
        if (!Preview_ImageEnView->region().isEmpty())
            Preview_ImageEnViewSelectionChange();
    });
}

void MainWindow::releaseRegionTools(Sender except)
{
    if (except != Sender::MotionSelectionButton) {
        const QSignalBlocker block(MotionSelection_AdvGlowButton);
        MotionSelection_AdvGlowButton->setChecked(false);
    }
    if (except != Sender::SelectionButton) {
        const QSignalBlocker block(Selection_AdvGlowButton);
        Selection_AdvGlowButton->setChecked(false);
    }
}

void MainWindow::closeRegionTool()
{
    const QSignalBlocker block(Selection_AdvGlowButton);
    Selection_AdvGlowButton->setChecked(false);
    if (settings_.source == SourceKind::WebPage)
        showView(Cap_ImageEnView, false);
}

bool MainWindow::maskToolDown() const
{
    return Mask_AdvGlowButton->isChecked();
}

} // namespace vorlinex
