/*
 * Shows either one picture or one message in a graphics scene, and zooms the picture by mouse
 * clicks. Both setters start with clear(), so at most one of the two item pointers is set and a
 * new picture starts from an unscaled view. The scene owns the items; the view only points at
 * them.
 */
#include "gui/zoom_view.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMouseEvent>

#include <algorithm>

namespace vorlinex {

namespace {

constexpr double kZoomStep = 1.25;
constexpr double kMinZoom = 0.02;
constexpr double kMaxZoom = 32.0;

} // namespace

ZoomView::ZoomView(QWidget *parent) : QGraphicsView(parent)
{
    setToolTip(tr("Zoom li.MB=vergrössern, re.MB=verkleinern"));
    setScene(new QGraphicsScene(this));
    setBackgroundBrush(palette().window());
    setRenderHint(QPainter::SmoothPixmapTransform);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setAlignment(Qt::AlignCenter);
    // The right button zooms out, so the view must not open a context menu on it.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void ZoomView::clear()
{
    scene()->clear();
    // The scene has just deleted the items, so the pointers to them must go too.
    picture_ = nullptr;
    message_ = nullptr;
    resetTransform();
    scene()->setSceneRect(QRectF());
}

void ZoomView::setPicture(const QImage &picture)
{
    clear();
    picture_ = scene()->addPixmap(QPixmap::fromImage(picture));
    picture_->setTransformationMode(Qt::SmoothTransformation);
    scene()->setSceneRect(picture_->boundingRect());
    // A large picture starts whole in the view, a small one at its own size.
    const QSizeF room = maximumViewportSize();
    // In a view of 800 x 600 a picture of 1600 x 900 gets min(0.5, 0.67) = 0.5. The lower bound of
    // 1 avoids a division by zero for an empty picture.
    const double fit =
        std::min(room.width() / std::max(1, picture.width()), room.height() / std::max(1, picture.height()));
    if (fit < 1.0)
        scale(fit, fit);
}

void ZoomView::setMessage(const QString &text)
{
    clear();
    message_ = scene()->addSimpleText(text);
    scene()->setSceneRect(message_->boundingRect().adjusted(-20, -20, 20, 20));
}

bool ZoomView::hasPicture() const
{
    return picture_ != nullptr;
}

QString ZoomView::message() const
{
    return message_ ? message_->text() : QString();
}

void ZoomView::zoomBy(double factor)
{
    // scale() multiplies the present zoom, so the clamped target is turned back into a factor: 30
    // times 1.25 is cut to 32, a step of about 1.067.
    const double target = std::clamp(zoom() * factor, kMinZoom, kMaxZoom);
    const double step = target / zoom();
    scale(step, step);
}

void ZoomView::mousePressEvent(QMouseEvent *event)
{
    // Without a picture a click keeps its default handling, so a message is not zoomed.
    if (!picture_)
        return QGraphicsView::mousePressEvent(event);
    if (event->button() == Qt::LeftButton)
        zoomBy(kZoomStep);
    else if (event->button() == Qt::RightButton)
        zoomBy(1.0 / kZoomStep);
    event->accept();
}

void ZoomView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second click of a quick pair zooms once more, like the first.
    mousePressEvent(event);
}

} // namespace vorlinex
