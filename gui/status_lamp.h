#pragma once

// A small round status lamp showing one of the station's lamp colours.

#include "base/lamp_colors.h"

#include <QWidget>

namespace vorlinex {

class StatusLamp final : public QWidget {
    Q_OBJECT
public:
    explicit StatusLamp(QWidget *parent = nullptr);

    void setColor(LampColor color);
    LampColor color() const { return color_; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LampColor color_ = LampColor::Grey;
};

QColor lampPaintColor(LampColor color);

} // namespace vorlinex
