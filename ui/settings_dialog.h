#pragma once

// The Settings dialog ("Einstellungen"), a tool window bound to the settings model.

#include "app/station_settings.h"

#include <QDialog>

namespace vorlinex {

class TTool_Form final : public QDialog {
    Q_OBJECT
public:
    explicit TTool_Form(StationSettings &settings, QWidget *parent = nullptr);

private:
    StationSettings &settings_;
};

} // namespace vorlinex
