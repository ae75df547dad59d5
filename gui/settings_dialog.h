#pragma once

// The Settings dialog ("Einstellungen"), a tool window whose controls are
// bound to the one settings model: every change is seen at once elsewhere,
// and there is no cancel.

#include "settings/station_settings.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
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
    // `rebootMinutesChanged` runs whenever the restart minutes change (the
    // reboot timer follows them); `showMessage` shows a modal message box.
    SettingsDialog(StationSettings &settings, std::function<void()> rebootMinutesChanged,
               std::function<void(const QString &)> showMessage, QWidget *parent = nullptr);

    // Copies the model into the controls, after the settings file was read.
    void loadFromSettings();

    // The video group works on the station's device; errors go to `reportError`.
    void setVideoSource(VideoDeviceSource *source, std::function<void(const QString &)> reportError);
    // Start-up: the device list from the system, entry 0 chosen, and its format and input lists.
    void fillDeviceList();
    // Fills the format and input lists from the chosen device.
    void ShowVideoFormats();
    // The instance number among devices of the same name (0 for anything unreadable).
    int deviceInstance() const;
    void VideoGeraet_AdvComboBoxChange(int index);
    void AdvComboBox2Change(int index);
    void AdvButton1Click();
    void AdvButton2Click();
    void AdvButton3Click();
    // "Config" edits the settings of the chosen compressor, kept in this file.
    void setCompressorOptionsFile(const QString &path) { compressorOptionsFile_ = path; }
    void AdvGlassButton1Click();
    // The interval-unit rule: the timer period and the interval fields' hints.
    void applyIntervalUnit();

    // The start folders of the two picture-name dialogs.
    QString PictureFolder;
    QString PictureFolder2;
    bool SourceTouched = false;

    // Capturegerät
    QButtonGroup *Capture_AdvRadiobutton = nullptr;
    QCheckBox *Hide_AdvOfficeCheckBox = nullptr;
    QCheckBox *Limit_AdvCheckBox = nullptr;
    QTimeEdit *Von_TimePicker = nullptr;
    QTimeEdit *Bis_TimePicker = nullptr;
    QCheckBox *AutoShutDown_AdvCheckBox = nullptr;
    QCheckBox *AutoStandby_AdvCheckBox = nullptr;
    QCheckBox *AutoReboot_AdvCheckBox = nullptr;
    QSpinBox *Reboot_advspinedit = nullptr;
    QCheckBox *AutoRebootStart_AdvCheckBox = nullptr;
    // Captureeinstellungen
    FileNameEdit *AdvFileNameEdit1 = nullptr;
    FileNameEdit *AdvFileNameEdit2 = nullptr;
    QCheckBox *ZusCounter_CheckBox = nullptr;
    QCheckBox *Counter_CheckBox = nullptr;
    QSpinBox *Intervall_AdvSpinEdit = nullptr;
    QCheckBox *SecMin_CheckBox = nullptr;
    QSpinBox *Quality_AdvSpinEdit = nullptr;
    QCheckBox *CapVideo_CheckBox = nullptr;
    FileNameEdit *CapVideo_AdvFileNameEdit = nullptr;
    // Bildeinstellungen
    QCheckBox *Sharp_CheckBox = nullptr;
    QSpinBox *Sharpen_AdvSpinEdit = nullptr;
    QCheckBox *Soft_CheckBox = nullptr;
    QToolButton *Soft_ColorSelector = nullptr;
    QSpinBox *Soft_AdvSpinEdit = nullptr;
    QCheckBox *InOut_AdvOfficeCheckBox = nullptr;
    QSpinBox *XVersatz_AdvSpinEdit = nullptr;
    QSpinBox *YVersatz_AdvSpinEdit = nullptr;
    QCheckBox *Mask_AdvOfficeCheckBox = nullptr;
    QSpinBox *MaskBlur_AdvSpinEdit = nullptr;
    QSpinBox *SoftBorder_AdvSpinEdit = nullptr;
    QCheckBox *Gamma_CheckBox = nullptr;
    QDoubleSpinBox *Gamma_AdvSpinEdit = nullptr;
    QCheckBox *AutoWhite_CheckBox = nullptr;
    QCheckBox *ZweiZeilig_AdvOfficeCheckBox = nullptr;
    // Videoeinstellung
    QComboBox *VideoGeraet_AdvComboBox = nullptr;
    QLineEdit *Edit4 = nullptr;
    QListWidget *ListBox1 = nullptr;
    QComboBox *AdvComboBox2 = nullptr;
    QComboBox *Videocodec_AdvComboBox = nullptr;
    QPushButton *AdvGlassButton1 = nullptr;
    QPushButton *AdvButton1 = nullptr;
    QPushButton *AdvButton2 = nullptr;
    QPushButton *AdvButton3 = nullptr;
    FileNameEdit *Videoname_AdvEdit = nullptr;
    QCheckBox *Video_AdvCheckBox = nullptr;
    QSpinBox *Videosize_AdvSpinEdit = nullptr;
    QSpinBox *frame_AdvSpinEdit = nullptr;
    QCheckBox *DateTime_AdvOfficeCheckBox = nullptr;
    QCheckBox *Motion_AdvCheckBox = nullptr;
    QDoubleSpinBox *Motion_AdvSpinEdit = nullptr;
    QSpinBox *mintime_AdvSpinEdit = nullptr;
    QPushButton *OK_AdvGlassButton = nullptr;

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
    QGroupBox *buildCaptureGroup();
    QGroupBox *buildPictureGroup();
    QGroupBox *buildVideoGroup();
    void connectRules();
    void setTabOrderOfPage();

    void FormActivate();
    void OK_AdvGlassButtonClick();
    void AutoReboot_AdvCheckBoxClick(bool checked);
    void AutoShutDown_AdvCheckBoxClick(bool checked);
    void AutoStandby_AdvCheckBoxClick(bool checked);
    void Reboot_advspineditChange(int minutes);
    void Limit_AdvCheckBoxClick(bool checked);
    void Intervall_AdvSpinEditChange();
    void SecMin_CheckBoxClick(bool checked);
    void switchSourceVideo(bool checked);
    void Motion_AdvSpinEditChange(double value);
    void Motion_AdvCheckBoxClick(bool checked);

    void connectVideoGroup();
    // The device buttons: the chosen device is connected and opened while its dialog shows.
    void showForChosenDevice(const std::function<void(VideoDevice &)> &show);
    void setStayOnTop(bool onTop);

    StationSettings &settings_;
    VideoDeviceSource *video_ = nullptr;
    std::function<void(const QString &)> reportVideoError_;
    QString compressorOptionsFile_;
    std::function<void()> rebootMinutesChanged_;
    std::function<void(const QString &)> showMessage_;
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
    FileNameEdit(const QString &name, const QString &label, const QString &filter, const QString &defaultSuffix,
                 QWidget *parent);

    QString text() const;
    void setText(const QString &text);
    void setStartFolder(const QString &folder) { startFolder_ = folder; }
    // The folder the save dialog was last in.
    QString dialogFolder() const { return startFolder_; }
    QLineEdit *edit() const { return edit_; }
    QToolButton *browseButton() const { return browse_; }

signals:
    void textEdited(const QString &text);

private:
    void browse();

    QLineEdit *edit_ = nullptr;
    QToolButton *browse_ = nullptr;
    QString filter_;
    QString defaultSuffix_;
    QString startFolder_;
};

} // namespace vorlinex
