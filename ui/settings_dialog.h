#pragma once

// The Settings dialog ("Einstellungen"), a tool window whose controls are
// bound to the one settings model: every change is seen at once elsewhere.

#include "app/station_settings.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QSpinBox;
class QTimeEdit;
class QTimer;

namespace vorlinex {

class TTool_Form final : public QDialog {
    Q_OBJECT
public:
    // `rebootTimer` follows the restart minutes; `showMessage` shows a modal message box.
    TTool_Form(StationSettings &settings, QTimer &rebootTimer, std::function<void(const QString &)> showMessage,
               QWidget *parent = nullptr);

    // Copies the model into the controls, after the settings file was read.
    void loadFromSettings();

    QCheckBox *Limit_AdvCheckBox = nullptr;
    QTimeEdit *Von_TimePicker = nullptr;
    QTimeEdit *Bis_TimePicker = nullptr;
    QCheckBox *AutoShutDown_AdvCheckBox = nullptr;
    QCheckBox *AutoStandby_AdvCheckBox = nullptr;
    QCheckBox *AutoReboot_AdvCheckBox = nullptr;
    QSpinBox *Reboot_advspinedit = nullptr;
    QCheckBox *AutoRebootStart_AdvCheckBox = nullptr;

private:
    void AutoReboot_AdvCheckBoxClick(bool checked);
    void AutoShutDown_AdvCheckBoxClick(bool checked);
    void AutoStandby_AdvCheckBoxClick(bool checked);
    void Reboot_advspineditChange(int minutes);
    void Limit_AdvCheckBoxClick(bool checked);

    StationSettings &settings_;
    QTimer &rebootTimer_;
    std::function<void(const QString &)> showMessage_;
};

} // namespace vorlinex
