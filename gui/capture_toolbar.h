#pragma once

// The main window's first tool bar: capture with its interval and lamp, the
// picture and region tools, the motion and video recording controls with
// their read-outs, and the buttons of the other windows with their lamps.
// It says what a person asked for; the window decides what follows.

#include "base/lamp_colors.h"

#include <QToolBar>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QToolButton;

namespace vorlinex {

class StatusLamp;

class CaptureToolbar final : public QToolBar {
    Q_OBJECT
public:
    struct Controls {
        QToolButton *captureButton = nullptr;
        QSpinBox *intervalSpin = nullptr;
        StatusLamp *captureLamp = nullptr;
        QToolButton *stopButton = nullptr;
        QToolButton *saveButton = nullptr;
        QToolButton *autofitButton = nullptr;
        QToolButton *previewButton = nullptr;
        QToolButton *selectionButton = nullptr;
        QToolButton *maskButton = nullptr;
        QToolButton *motionSelectionButton = nullptr;
        QCheckBox *motionCheck = nullptr;
        QDoubleSpinBox *motionThresholdSpin = nullptr;
        QLineEdit *changePercentField = nullptr;
        StatusLamp *videoLamp = nullptr;
        QCheckBox *videoCheck = nullptr;
        QLineEdit *clipSecondsField = nullptr;
        QLineEdit *recordSecondsLeftField = nullptr;
        QToolButton *settingsButton = nullptr;
        QToolButton *ftpButton = nullptr;
        StatusLamp *ftpLamp = nullptr;
        QToolButton *httpButton = nullptr;
        StatusLamp *httpLamp = nullptr;
    };

    explicit CaptureToolbar(QWidget *parent = nullptr);

    const Controls &controls() const { return ui_; }

    // The state the window shows; none of these raise the signals below. The
    // selection, mask, motion selection and autofit buttons are the region
    // tools' own switches.
    void setCaptureRunning(bool running);
    void setSaveEnabled(bool enabled);
    void setPreviewShown(bool shown);
    void setInterval(int value);
    void setIntervalHint(const QString &hint);
    bool motionOn() const;
    void setMotionOn(bool on);
    void setMotionThreshold(double percent);
    void setVideoOn(bool on);
    LampColor lampColor(Lamp lamp) const;
    void setLamp(Lamp lamp, LampColor color);
    // The recordings' read-outs.
    void showChangePercent(const QString &text);
    void showClipSeconds(const QString &text);
    void showRecordSecondsLeft(const QString &text);

signals:
    void captureClicked(bool down);
    void stopClicked();
    void saveClicked();
    void previewClicked();
    void intervalChanged(int value);
    void motionSwitched(bool on);
    void motionThresholdChanged(double percent);
    void videoSwitched(bool on);
    void settingsClicked();
    void ftpClicked();
    void httpClicked();

private:
    StatusLamp *addLamp(const QString &hint);
    QLineEdit *addReadOut(const QString &hint, const QString &widestText);

    Controls ui_;
};

} // namespace vorlinex
