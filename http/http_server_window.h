#pragma once

// The HTTP server window: holds the server's settings and its on/off state.

#include "app/station_settings.h"

#include <QDialog>

namespace vorlinex {

class THTTPServer_Form final : public QDialog {
    Q_OBJECT
public:
    explicit THTTPServer_Form(HttpSettings &settings, QWidget *parent = nullptr);

    // cbActive: the server is running.
    bool isActive() const { return active_; }

private:
    HttpSettings &settings_;
    bool active_ = false;
};

} // namespace vorlinex
