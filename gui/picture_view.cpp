#include "gui/picture_view.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vorlinex {

namespace {

// A press that moves less than this (view pixels) is a click, not a drag, so a
// slightly shaky click does not leave a sliver of a region behind.
constexpr int kClickTolerance = 3;
// Grips are drawn 7 view pixels wide and answer a little beyond that.
constexpr int kGripHalf = 3;
constexpr int kGripReach = 5;
constexpr int kAntsDash = 4;
constexpr int kAntsIntervalMs = 120;
const QColor kShade(0, 0, 0, 110);

int roundToInt(qreal value)
{
    return static_cast<int>(std::lround(value));
}

QPoint rounded(QPointF point)
{
    return QPoint(roundToInt(point.x()), roundToInt(point.y()));
}

// Maps a pixel boundary (0 .. size) of the span [fromStart, fromStart + fromSize)
// onto the span [toStart, toStart + toSize).
int rescale(int boundary, int fromStart, int fromSize, int toStart, int toSize)
{
    return toStart + roundToInt(static_cast<qreal>(boundary - fromStart) * toSize / fromSize);
}

// A resized bounding box takes its rectangles along in proportion; with one
// rectangle this is simply the rectangle resized. Every rectangle keeps at
// least one pixel.
QList<QRect> rescaledRects(const QList<QRect> &rects, const QRect &from, const QRect &to)
{
    QList<QRect> scaled;
    scaled.reserve(rects.size());
    for (const QRect &rect : rects) {
        const int left = rescale(rect.left(), from.left(), from.width(), to.left(), to.width());
        const int right = rescale(rect.right() + 1, from.left(), from.width(), to.left(), to.width());
        const int top = rescale(rect.top(), from.top(), from.height(), to.top(), to.height());
        const int bottom = rescale(rect.bottom() + 1, from.top(), from.height(), to.top(), to.height());
        scaled.append(QRect(QPoint(left, top), QPoint(std::max(right, left + 1) - 1, std::max(bottom, top + 1) - 1)));
    }
    return scaled;
}

// The pixel boundaries [low, high) of a resized edge pair, never empty.
void keepOnePixel(int &low, int &high, int limit, bool clip)
{
    if (low > high)
        std::swap(low, high);
    if (low < high)
        return;
    if (clip && high >= limit)
        --low;
    else
        ++high;
}

Qt::CursorShape gripCursor(int grip)
{
    // Grips run clockwise from the top left corner.
    static constexpr Qt::CursorShape shapes[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                 Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    return shapes[grip];
}

// The edges of the bounding box a grip moves; grips are numbered clockwise
// from 0, the top left corner, to 7, the middle of the left edge.
bool movesLeft(int grip)
{
    return grip == 0 || grip == 6 || grip == 7;
}
bool movesRight(int grip)
{
    return grip == 2 || grip == 3 || grip == 4;
}
bool movesTop(int grip)
{
    return grip == 0 || grip == 1 || grip == 2;
}
bool movesBottom(int grip)
{
    return grip == 4 || grip == 5 || grip == 6;
}

} // namespace

PictureView::PictureView(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // The view paints its background itself, around the picture only.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(64, 64, 64));
    setPalette(dark);
    // A click gives the view the focus, so that leaving it can be noticed.
    setFocusPolicy(Qt::ClickFocus);
    antsTimer_.setInterval(kAntsIntervalMs);
    connect(&antsTimer_, &QTimer::timeout, this, &PictureView::advanceAnts);
}

void PictureView::setPicture(const QImage &picture)
{
    const bool resized = picture.size() != picture_.size();
    picture_ = picture;
    shownPicture_ = QPixmap();
    if (resized)
        cancelDrag();
    update();
}

void PictureView::clear()
{
    setPicture(QImage());
}

void PictureView::setLive(bool live)
{
    live_ = live;
    shownPicture_ = QPixmap();
    update();
}

void PictureView::setFitToWindow(bool fit)
{
    fit_ = fit;
    update();
}

void PictureView::setZoom100()
{
    setFitToWindow(false);
}

void PictureView::setRegion(const Region &region)
{
    region_ = region;
    hoveredGrip_ = NoGrip;
    cancelDrag();
}

void PictureView::removeRegion()
{
    region_.clear();
    hoveredGrip_ = NoGrip;
    cancelDrag();
}

void PictureView::selectRect(const QRect &pictureRect)
{
    Region selected(workingSize());
    selected.setMaskDepth(region_.maskDepth());
    selected.selectRect(pictureRect);
    setRegion(selected);
}

void PictureView::selectWholePicture()
{
    selectRect(QRect(QPoint(0, 0), workingSize()));
}

void PictureView::setOutlineVisible(bool visible)
{
    outlineVisible_ = visible;
    refreshAnts();
    update();
}

void PictureView::setInteraction(Interaction interaction)
{
    interaction_ = interaction;
    setMouseTracking(interaction == Interaction::DrawRectangles);
    hoveredGrip_ = NoGrip;
    cancelDrag();
    if (mouseEditable())
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void PictureView::setRegionLook(const RegionLook &look)
{
    look_ = look;
    setInteraction(interaction_);
}

QPointF PictureView::mapToPicture(QPointF viewPoint) const
{
    const QRect target = pictureTarget();
    if (target.isEmpty())
        return viewPoint;
    return QPointF((viewPoint.x() - target.left()) * picture_.width() / target.width(),
                   (viewPoint.y() - target.top()) * picture_.height() / target.height());
}

QPointF PictureView::mapFromPicture(QPointF picturePoint) const
{
    const QRect target = pictureTarget();
    if (target.isEmpty())
        return picturePoint;
    return QPointF(target.left() + picturePoint.x() * target.width() / picture_.width(),
                   target.top() + picturePoint.y() * target.height() / picture_.height());
}

void PictureView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect target = pictureTarget();
    // An opaque picture hides what lies under it: filling that too would cost
    // a whole view's worth of pixels for every live frame.
    const QRegion background = picture_.hasAlphaChannel() ? QRegion(rect()) : QRegion(rect()).subtracted(target);
    for (const QRect &r : background.intersected(event->region()))
        painter.fillRect(r, palette().window());
    if (target.isEmpty())
        return;
    if (live_) {
        painter.drawImage(target, picture_);
        if (outlineVisible_)
            paintRegion(painter, shownRects());
        return;
    }
    if (shownPicture_.size() != target.size())
        shownPicture_ =
            QPixmap::fromImage(target.size() == picture_.size()
                                   ? picture_
                                   : picture_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.drawPixmap(target.topLeft(), shownPicture_);
    if (outlineVisible_)
        paintRegion(painter, shownRects());
}

void PictureView::mousePressEvent(QMouseEvent *event)
{
    if (!mouseEditable() || event->button() != Qt::LeftButton || drag_.kind != DragKind::None) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    Drag drag;
    drag.pressView = at;
    drag.pressPicture = drag.pointerPicture = mapToPicture(event->position());
    drag.original = region_;
    // A region kept from a picture of another size is edited as it is shown.
    drag.original.fitTo(workingSize());

    const bool shift = event->modifiers() & Qt::ShiftModifier;
    drag.grip = gripAt(at);
    if (drag.grip != NoGrip)
        drag.kind = DragKind::Resize;
    else if (look_.movable && !shift && insideRegion(at))
        drag.kind = DragKind::Move;
    else {
        drag.kind = DragKind::RubberBand;
        drag.adding = shift;
    }
    drag_ = std::move(drag);
    refreshAnts();
    event->accept();
}

void PictureView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (drag_.kind == DragKind::None) {
        if (event->buttons() == Qt::NoButton)
            updateHover(at);
        QWidget::mouseMoveEvent(event);
        return;
    }
    drag_.pointerPicture = mapToPicture(event->position());
    if (!drag_.started && (at - drag_.pressView).manhattanLength() < kClickTolerance)
        return;
    drag_.started = true;
    update();

    const QRect pictureRect(QPoint(0, 0), workingSize());
    QRect box;
    for (const QRect &rect : shownRects())
        box |= rect & pictureRect;
    emit selectionChanging(box);
}

void PictureView::mouseReleaseEvent(QMouseEvent *event)
{
    if (drag_.kind == DragKind::None || event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (drag_.started || (at - drag_.pressView).manhattanLength() >= kClickTolerance) {
        drag_.pointerPicture = mapToPicture(event->position());
        drag_.started = true;
    }
    Region result = draggedRegion();
    const bool changed = !(result == drag_.original);
    region_ = std::move(result);
    cancelDrag();
    // The pointer is where the drag left it; only a grip it comes to later is reported.
    hoveredGrip_ = gripAt(at);
    updateHover(at);
    if (changed)
        emit selectionChanged();
}

void PictureView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base class would take the second press for the start of a drag.
    emit doubleClicked();
    event->accept();
}

void PictureView::keyPressEvent(QKeyEvent *event)
{
    if (drag_.kind != DragKind::None && event->key() == Qt::Key_Escape) {
        cancelDrag();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PictureView::focusOutEvent(QFocusEvent *event)
{
    // A menu opening or another program taking over leaves the view's
    // editing as it was; only moving on to another control is leaving it.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        emit focusLost();
    QWidget::focusOutEvent(event);
}

void PictureView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refreshAnts();
}

void PictureView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    refreshAnts();
}

bool PictureView::mouseEditable() const
{
    return interaction_ == Interaction::DrawRectangles && !look_.readOnly && !picture_.isNull();
}

QSize PictureView::workingSize() const
{
    return picture_.isNull() ? region_.pictureSize() : picture_.size();
}

QRect PictureView::pictureTarget() const
{
    if (picture_.isNull())
        return QRect();
    if (!fit_)
        return QRect(QPoint(0, 0), picture_.size());
    const QSize fitted = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

QRect PictureView::viewRect(const QRect &pictureRect) const
{
    const QPoint topLeft = rounded(mapFromPicture(QPointF(pictureRect.left(), pictureRect.top())));
    const QPoint end = rounded(mapFromPicture(QPointF(pictureRect.right() + 1, pictureRect.bottom() + 1)));
    // However small the scale, a region stays visible.
    return QRect(topLeft, QPoint(std::max(end.x() - 1, topLeft.x()), std::max(end.y() - 1, topLeft.y())));
}

QPoint PictureView::gripCentre(const QRect &viewBox, Grip grip) const
{
    const int x = movesLeft(grip) ? viewBox.left() : movesRight(grip) ? viewBox.right() : viewBox.center().x();
    const int y = movesTop(grip) ? viewBox.top() : movesBottom(grip) ? viewBox.bottom() : viewBox.center().y();
    return QPoint(x, y);
}

PictureView::Grip PictureView::gripAt(QPoint viewPoint) const
{
    if (!look_.resizable || region_.isEmpty())
        return NoGrip;
    const QRect viewBox = viewRect(region_.boundingBox());
    // Corners first: on a small region they overlap the edge grips.
    static constexpr Grip order[] = {TopLeft, TopRight, BottomRight, BottomLeft, Top, Right, Bottom, Left};
    for (Grip grip : order) {
        const QPoint offset = viewPoint - gripCentre(viewBox, grip);
        if (std::abs(offset.x()) <= kGripReach && std::abs(offset.y()) <= kGripReach)
            return grip;
    }
    return NoGrip;
}

bool PictureView::insideRegion(QPoint viewPoint) const
{
    const QPointF at = mapToPicture(QPointF(viewPoint) + QPointF(0.5, 0.5));
    const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
    return std::any_of(region_.rects().cbegin(), region_.rects().cend(),
                       [pixel](const QRect &rect) { return rect.contains(pixel); });
}

void PictureView::updateHover(QPoint viewPoint)
{
    if (!mouseEditable())
        return;
    const Grip grip = gripAt(viewPoint);
    if (grip != NoGrip)
        setCursor(gripCursor(grip));
    else
        setCursor(look_.movable && insideRegion(viewPoint) ? Qt::SizeAllCursor : Qt::CrossCursor);
    if (grip == hoveredGrip_)
        return;
    hoveredGrip_ = grip;
    if (grip != NoGrip)
        emit mouseInResizingGrip(region_.boundingBox());
}

Region PictureView::draggedRegion() const
{
    const Region &original = drag_.original;
    // A click changes nothing, except that outside the region and without
    // Shift it removes the region.
    if (!drag_.started && (drag_.kind != DragKind::RubberBand || drag_.adding))
        return original;

    Region dragged = original;
    switch (drag_.kind) {
    case DragKind::None: break;
    case DragKind::RubberBand:
        if (!drag_.adding)
            dragged.clear();
        if (drag_.started)
            dragged.addRect(rubberBand());
        break;
    case DragKind::Move: dragged.translate(moveOffset()); break;
    case DragKind::Resize:
        // The rectangles are drawn anew; a feathered edge is the owner's to make again.
        dragged.clear();
        for (const QRect &rect : rescaledRects(original.rects(), original.boundingBox(), resizedBox()))
            dragged.addRect(rect);
        break;
    }
    return dragged;
}

QRect PictureView::rubberBand() const
{
    QPoint from = rounded(drag_.pressPicture);
    QPoint to = rounded(drag_.pointerPicture);
    if (look_.clipToPicture) {
        const QSize size = workingSize();
        const auto clamp = [size](QPoint point) {
            return QPoint(std::clamp(point.x(), 0, size.width()), std::clamp(point.y(), 0, size.height()));
        };
        from = clamp(from);
        to = clamp(to);
    }
    // Boundaries, not pixels: a drag with no extent in either direction makes no rectangle.
    return QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                 QPoint(std::max(from.x(), to.x()) - 1, std::max(from.y(), to.y()) - 1));
}

QPoint PictureView::moveOffset() const
{
    QPoint offset = rounded(drag_.pointerPicture - drag_.pressPicture);
    if (look_.clipToPicture) {
        const QRect box = drag_.original.boundingBox();
        const QSize size = workingSize();
        offset.setX(std::clamp(offset.x(), -box.left(), size.width() - 1 - box.right()));
        offset.setY(std::clamp(offset.y(), -box.top(), size.height() - 1 - box.bottom()));
    }
    return offset;
}

QRect PictureView::resizedBox() const
{
    const QRect box = drag_.original.boundingBox();
    const QPoint delta = rounded(drag_.pointerPicture - drag_.pressPicture);
    int left = box.left() + (movesLeft(drag_.grip) ? delta.x() : 0);
    int right = box.right() + 1 + (movesRight(drag_.grip) ? delta.x() : 0);
    int top = box.top() + (movesTop(drag_.grip) ? delta.y() : 0);
    int bottom = box.bottom() + 1 + (movesBottom(drag_.grip) ? delta.y() : 0);
    const QSize size = workingSize();
    if (look_.clipToPicture) {
        left = std::clamp(left, 0, size.width());
        right = std::clamp(right, 0, size.width());
        top = std::clamp(top, 0, size.height());
        bottom = std::clamp(bottom, 0, size.height());
    }
    // Dragging an edge across its opposite turns the box over rather than stopping it.
    keepOnePixel(left, right, size.width(), look_.clipToPicture);
    keepOnePixel(top, bottom, size.height(), look_.clipToPicture);
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QList<QRect> PictureView::shownRects() const
{
    const QList<QRect> &original = drag_.original.rects();
    switch (drag_.kind) {
    case DragKind::None: return region_.rects();
    case DragKind::RubberBand: {
        if (!drag_.started)
            return original;
        QList<QRect> shown = drag_.adding ? original : QList<QRect>();
        const QRect band = rubberBand();
        if (!band.isEmpty())
            shown.append(band);
        return shown;
    }
    case DragKind::Move: {
        if (!drag_.started)
            return original;
        QList<QRect> shown;
        const QPoint offset = moveOffset();
        for (const QRect &rect : original)
            shown.append(rect.translated(offset));
        return shown;
    }
    case DragKind::Resize:
        return drag_.started ? rescaledRects(original, drag_.original.boundingBox(), resizedBox()) : original;
    }
    return {};
}

void PictureView::cancelDrag()
{
    drag_ = Drag();
    refreshAnts();
    update();
}

void PictureView::paintRegion(QPainter &painter, const QList<QRect> &rects) const
{
    if (rects.isEmpty())
        return;
    QList<QRect> viewRects;
    viewRects.reserve(rects.size());
    QRect viewBox;
    for (const QRect &rect : rects) {
        viewRects.append(viewRect(rect));
        viewBox |= viewRects.last();
    }

    if (look_.shadeOutside) {
        QRegion outside(pictureTarget());
        for (const QRect &rect : std::as_const(viewRects))
            outside -= rect;
        painter.save();
        painter.setClipRegion(outside, Qt::IntersectClip);
        painter.fillRect(pictureTarget(), kShade);
        painter.restore();
    }

    // Outline of the rectangles' union, on the outermost pixels of the region.
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    for (const QRect &rect : std::as_const(viewRects))
        outline.addRect(QRectF(rect.left(), rect.top(), rect.width() - 1, rect.height() - 1));
    outline = outline.simplified();
    const QColor &ink = look_.outline;
    // The gaps between the dashes show a line that stands out from the ink.
    QPen base(qGray(ink.rgb()) > 127 ? Qt::black : Qt::white, 0);
    painter.strokePath(outline, base);
    QPen dashes(ink, 0);
    dashes.setDashPattern({kAntsDash, kAntsDash});
    dashes.setDashOffset(look_.animated ? antsOffset_ : 0);
    painter.strokePath(outline, dashes);

    if (drag_.kind == DragKind::RubberBand && drag_.started)
        return;
    painter.setPen(QPen(look_.gripBorder, 0));
    painter.setBrush(look_.gripFill);
    for (int grip = 0; grip < GripCount; ++grip) {
        const QPoint centre = gripCentre(viewBox, static_cast<Grip>(grip));
        painter.drawRect(QRect(centre - QPoint(kGripHalf, kGripHalf), QSize(2 * kGripHalf, 2 * kGripHalf)));
    }
}

void PictureView::refreshAnts()
{
    const bool marching =
        isVisible() && outlineVisible_ && look_.animated && (!region_.isEmpty() || drag_.kind != DragKind::None);
    if (marching && !antsTimer_.isActive())
        antsTimer_.start();
    else if (!marching)
        antsTimer_.stop();
}

void PictureView::advanceAnts()
{
    antsOffset_ = (antsOffset_ + 1) % (2 * kAntsDash);
    // Between drags only the outline moves; repainting just its strips keeps
    // a large picture cheap.
    if (drag_.kind == DragKind::None)
        update(outlineArea());
    else
        update();
}

QRegion PictureView::outlineArea() const
{
    QRegion area;
    for (const QRect &rect : region_.rects()) {
        const QRect shown = viewRect(rect);
        area += QRegion(shown.adjusted(-1, -1, 1, 1)) - QRegion(shown.adjusted(1, 1, -1, -1));
    }
    return area;
}

} // namespace vorlinex
