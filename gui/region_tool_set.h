#pragma once

// The main window's three region tools and its fit switch: the capture
// region drawn on the live view, the mask regions drawn on the preview and
// the motion region drawn on the live view, each kept in its selection file.
// The tools' switches are tool bar buttons whose checked state is the tools'
// state; what the tools need of the window around them they ask by signal.

#include "base/translated_text.h"
#include "capture/session_ports.h"

#include <QObject>
#include <QString>

#include <functional>

class QAbstractButton;
class QWidget;

namespace vorlinex {

class PictureProducer;
class PictureView;
class WebPageSource;

class RegionToolSet final : public QObject {
    Q_OBJECT
public:
    struct Views {
        PictureView *live = nullptr;
        PictureView *preview = nullptr;
    };
    struct Switches {
        QAbstractButton *selection = nullptr;
        QAbstractButton *mask = nullptr;
        QAbstractButton *motionSelection = nullptr;
        QAbstractButton *autofit = nullptr;
    };

    // The width of the mask regions' soft border, in pixels, as chosen at the moment.
    using SoftBorder = std::function<int()>;

    // The page source gives the web page to draw on; the producer keeps the mask regions for the preview.
    RegionToolSet(Views views, Switches switches, const StationSettings &settings, WebPageSource &page,
                  PictureProducer &producer, QString stationFolder, SoftBorder maskSoftBorder,
                  QObject *parent = nullptr);

    // The motion region into the live view; false when there is none or it cannot be read.
    bool loadMotionRegion();
    // The same, with the whole picture when there is no motion region.
    void loadMotionRegionOrWholePicture();
    // The mask regions' file into the live view, as the station has always done at start-up.
    void loadMaskRegionsIntoLiveView();

    // The switches set without running their tools.
    bool maskToolDown() const;
    void releaseMaskTool();
    void releaseSelectionTool();
    // The capture-region and motion-region tools released, except the given caller's own.
    void releaseTools(Sender except);
    // The capture-region tool closed by a start: the live view hidden for the web page.
    void closeSelectionTool();

signals:
    void stopRequested(Sender sender);
    void captureTimerPauseRequested();
    void viewVisibilityRequested(QWidget *view, bool visible);
    void previewHideRequested();
    // A picture now (the desktop's, to draw on), or the preview switched.
    void pictureRequested(Sender sender);
    void previewRequested(Sender sender);
    // The region is drawn on a still picture: the live stream stops.
    void liveStreamHoldRequested();
    void statusChanged(StatusPanel panel, const QString &text);
    void errorOccurred(const TranslatedText &text);

private:
    void onSelectionToolClicked();
    void onMaskToolClicked();
    void onMotionSelectionToolClicked();
    void onAutofitClicked();
    void onLiveRegionChanged();
    void onLiveViewDoubleClicked();
    void onMaskRegionsChanged();
    // Loads a selection file of the station folder into a view, fitted to its picture; false when there is
    // none or it cannot be read.
    bool loadRegion(PictureView *view, const QString &fileName);
    void saveRegion(const PictureView *view, const QString &fileName);
    void showPageInLiveView();

    Views views_;
    Switches switches_;
    const StationSettings &settings_;
    WebPageSource &page_;
    PictureProducer &producer_;
    QString stationFolder_;
    SoftBorder maskSoftBorder_;
};

} // namespace vorlinex
