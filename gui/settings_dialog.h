#pragma once

// The Settings dialog ("Einstellungen"), a tool window whose controls are
// bound to the one settings model through the keys of the settings file:
// every change is seen at once elsewhere, and there is no cancel.

#include "base/translated_text.h"
#include "gui/setting_binder.h"
#include "settings/station_settings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QToolButton;

namespace vorlinex {

class VideoDevice;
class VideoDeviceSource;

// A file-name field with a button that opens a save dialog.
class FileNameEdit;

class SettingsDialog final : public QDialog {
    Q_OBJECT
public:
    // The controls, for the main window and for tests.
    struct Controls {
        // Capturegerät
        QButtonGroup *sourceGroup = nullptr; // the ids are SourceKind values
        QCheckBox *hideWhileCapturingCheck = nullptr;
        QCheckBox *timeWindowCheck = nullptr;
        QTimeEdit *windowStartEdit = nullptr;
        QTimeEdit *windowEndEdit = nullptr;
        QCheckBox *autoShutdownCheck = nullptr;
        QCheckBox *autoStandbyCheck = nullptr;
        QCheckBox *periodicRebootCheck = nullptr;
        QSpinBox *rebootMinutesSpin = nullptr;
        QCheckBox *rebootAfterStartCheck = nullptr;
        // Captureeinstellungen
        FileNameEdit *pictureNameEdit = nullptr;
        FileNameEdit *stampedCopyNameEdit = nullptr;
        QCheckBox *stampedCopyCheck = nullptr;
        QCheckBox *fileCounterCheck = nullptr;
        QSpinBox *intervalSpin = nullptr;
        QCheckBox *intervalInSecondsCheck = nullptr;
        QSpinBox *jpegQualitySpin = nullptr;
        QCheckBox *recordCaptureVideoCheck = nullptr;
        FileNameEdit *captureVideoNameEdit = nullptr;
        // Bildeinstellungen
        QCheckBox *sharpenCheck = nullptr;
        QSpinBox *sharpenStrengthSpin = nullptr;
        QCheckBox *softFrameCheck = nullptr;
        QToolButton *softFrameColorButton = nullptr;
        QSpinBox *softFrameWidthSpin = nullptr;
        QCheckBox *softFrameInwardCheck = nullptr;
        QSpinBox *softFrameOffsetXSpin = nullptr;
        QSpinBox *softFrameOffsetYSpin = nullptr;
        QCheckBox *maskCheck = nullptr;
        QSpinBox *maskBlurSpin = nullptr;
        QSpinBox *maskFeatherSpin = nullptr; // the soft edge of a mask drawn now, not stored
        QCheckBox *gammaCheck = nullptr;
        QDoubleSpinBox *gammaFactorSpin = nullptr;
        QCheckBox *autoWhiteBalanceCheck = nullptr;
        QCheckBox *twoLineStampCheck = nullptr;
        // Videoeinstellung
        QComboBox *videoDeviceCombo = nullptr;
        QLineEdit *deviceInstanceEdit = nullptr;
        QListWidget *formatList = nullptr;
        QComboBox *inputCombo = nullptr;
        QComboBox *compressorCombo = nullptr;
        // Shown while the clip's or the capture video's name is recorded as H.264.
        QLabel *h264NoteLabel = nullptr;
        QPushButton *compressorConfigButton = nullptr;
        QPushButton *deviceControlsButton = nullptr;
        QPushButton *deviceFormatButton = nullptr;
        QPushButton *deviceInputButton = nullptr;
        FileNameEdit *videoNameEdit = nullptr;
        QCheckBox *recordSourceVideoCheck = nullptr;
        QSpinBox *clipMinutesSpin = nullptr;
        QSpinBox *framesPerSecondSpin = nullptr;
        QCheckBox *dateTimeInVideoCheck = nullptr;
        QCheckBox *motionCheck = nullptr;
        QDoubleSpinBox *motionThresholdSpin = nullptr;
        QSpinBox *minSecondsAfterMotionSpin = nullptr;
        QPushButton *okButton = nullptr;
        // "Deutsch", "English", "Systemsprache": the interface language from the next start on.
        QComboBox *languageCombo = nullptr;
    };

    // `rebootMinutesChanged` runs whenever the restart minutes change (the
    // reboot timer follows them); `showMessage` shows a modal message box
    // with the text in the interface's language and logs its German form.
    SettingsDialog(StationSettings &settings, std::function<void()> rebootMinutesChanged,
                   std::function<void(const TranslatedText &text)> showMessage, QWidget *parent = nullptr);

    const Controls &controls() const { return ui_; }

    // Copies the model into the controls, after the settings file was read.
    void loadFromSettings();

    // The video group works on the station's device; errors go to `reportError`.
    void setVideoSource(VideoDeviceSource *source, std::function<void(const TranslatedText &)> reportError);
    // Start-up: the device list from the system, entry 0 chosen, and its format and input lists.
    void fillDeviceList();
    // The instance number among devices of the same name (0 for anything unreadable).
    int deviceInstance() const;
    // A device chosen from the list: its controls dialog, then its format and input lists.
    void chooseVideoDevice(int index);
    // "Config" edits the settings of the chosen compressor, or those of
    // H.264 while a video's name is recorded as H.264, kept in this file.
    void setCompressorOptionsFile(const QString &path) { compressorOptionsFile_ = path; }
    // The interval-unit rule: the timer period and the interval fields' hints.
    void applyIntervalUnit();
    // The start folders of the two picture-name dialogs.
    void setPictureFolders(const QString &pictureFolder, const QString &stampedCopyFolder);

signals:
    // The dialog became active: the capture timer stops.
    void activated();
    // The interval or its unit changed: the capture timer and the main window's field follow.
    void intervalChanged(const QString &hint);
    // "zus. als AVI-Video aufzeichnen" and the motion switch and threshold, mirrored on the main window.
    void videoSwitched(bool on);
    void motionChanged();
    // A picture name typed into the first field.
    void pictureNameEdited(const QString &name);
    // OK: the main window applies the source and writes the settings file.
    void okPressed(bool sourceTouched);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *buildDeviceGroup();
    QWidget *buildProgramSheet();
    QGroupBox *buildCaptureGroup();
    QGroupBox *buildPictureGroup();
    QGroupBox *buildVideoGroup();
    void bindControls();
    void connectButtons();
    void setTabOrderOfPage();

    void prepareOnShow();
    void onOkClicked();
    void onPeriodicRebootToggled(bool checked);
    void onAutoShutdownToggled(bool checked);
    void onAutoStandbyToggled(bool checked);
    void onTimeWindowToggled(bool checked);
    void announceInterval();
    void onIntervalUnitToggled(bool checked);
    void onRecordSourceVideoToggled(bool checked);
    void onMotionThresholdChanged(double threshold);
    void onMotionToggled(bool checked);

    void connectVideoGroup();
    // Fills the format, input and compressor lists for the chosen device.
    void showVideoFormats();
    // The compressors of this system, none chosen, without a settings write.
    void fillCompressorList();
    void onInputChosen(int index);
    // The device buttons: the chosen device is connected and opened while its dialog shows.
    void showForChosenDevice(const std::function<void(VideoDevice &)> &show);
    void showDeviceControls();
    void showDeviceFormat();
    void showDeviceInput();
    // Whether the clip's or the capture video's name is recorded as H.264.
    bool recordsAnyH264() const;
    void showH264Note();
    void editCompressorSettings();
    void setStayOnTop(bool onTop);

    Controls ui_;
    StationSettings &settings_;
    SettingBinder<StationSettings> binder_;
    QString pictureFolder_;
    QString stampedCopyFolder_;
    bool sourceTouched_ = false;
    VideoDeviceSource *video_ = nullptr;
    std::function<void(const TranslatedText &)> reportVideoError_;
    QString compressorOptionsFile_;
    std::function<void()> rebootMinutesChanged_;
    std::function<void(const TranslatedText &text)> showMessage_;
};

// "Name|pattern|Name|pattern" as the station writes its file filters, in Qt's form.
QString qtFileFilter(const QString &pairs);

inline const QString kPictureFileFilter = QStringLiteral(
    "JPEG Bitmap|*.jpg|GIF Bitmap|*.gif|TIFF Bitmap|*.tif|PaintBrush(PCX)|*.pcx|Portable Network Graphics(PNG)|*.png|"
    "Bitmap(BMP)|*.bmp|Portable Bitmap(PBM)|*.pbm|JPEG2000(JP2)|*.jp2|Alle(*.*|*.*");
inline const QString kCaptureVideoFileFilter = QStringLiteral("AVI Video|*.avi|Alle(*.*|*.*");
inline const QString kVideoFileFilter = QStringLiteral("AVI File|*.avi");

class FileNameEdit final : public QWidget {
    Q_OBJECT
public:
    FileNameEdit(const QString &label, const QString &filter, const QString &defaultSuffix, QWidget *parent);

    QString text() const;
    void setText(const QString &text);
    void setStartFolder(const QString &folder) { startFolder_ = folder; }
    // The folder the save dialog was last in.
    QString dialogFolder() const { return startFolder_; }
    QLineEdit *edit() const { return edit_; }
    QToolButton *browseButton() const { return browse_; }

private:
    void browse();

    QLineEdit *edit_ = nullptr;
    QToolButton *browse_ = nullptr;
    QString filter_;
    QString defaultSuffix_;
    QString startFolder_;
};

} // namespace vorlinex
