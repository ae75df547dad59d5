/*
 * Paints one held picture on a dark grey widget, top left at its own size or centred and scaled,
 * from state that the setters store before they ask for a repaint.
 */
#include "ui/picture_view.h"

#include <QPainter>

namespace vorlinex {

PictureView::PictureView(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(dark);
}

void PictureView::setPicture(const QImage &picture)
{
    picture_ = picture;
    update();
}

void PictureView::clear()
{
    picture_ = QImage();
    update();
}

void PictureView::setFitToWindow(bool fit)
{
    fit_ = fit;
    update();
}

void PictureView::paintEvent(QPaintEvent *)
{
    // With no picture only the grey background shows.
    if (picture_.isNull())
        return;
    QPainter painter(this);
    if (!fit_) {
        painter.drawImage(QPoint(0, 0), picture_);
        return;
    }
    // A 640x480 picture in a 1000x600 view becomes 800x600, drawn 100 pixels from the left.
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, picture_);
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

} // namespace vorlinex
