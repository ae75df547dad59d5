/*
 * Keeps the drawn rectangles and the grey mask of one picture in step: either both are there or
 * neither is. Adding a rectangle paints it into the mask at 255; setMask can then replace those
 * values, and the mask depth decides whether intermediate ones survive. Fitting and translating
 * share one step, which shifts rectangles and mask by the same offset and clears the region when
 * nothing is left or no mask can be allocated.
 */
#include "image/region.h"

#include <cstring>

namespace vorlinex {

namespace {

QImage emptyMask(QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    if (!mask.isNull())
        mask.fill(0);
    return mask;
}

// The mask moved by offset onto a picture of this size; a null image when it
// cannot be allocated.
QImage movedMask(const QImage &mask, QPoint offset, QSize size)
{
    QImage moved = emptyMask(size);
    if (moved.isNull())
        return moved;
    // Clipping in the target's coordinates keeps both sides of the copy in bounds: with offset x
    // -21 the target starts at column 0 and reads from source column 21. Without an overlap the
    // bottom lies above the top and no row is copied.
    const QRect target = QRect(offset, mask.size()) & moved.rect();
    for (int y = target.top(); y <= target.bottom(); ++y)
        std::memcpy(moved.scanLine(y) + target.left(),
                    mask.constScanLine(y - offset.y()) + (target.left() - offset.x()),
                    static_cast<size_t>(target.width()));
    return moved;
}

void hardenMask(QImage &mask)
{
    for (int y = 0; y < mask.height(); ++y) {
        uchar *row = mask.scanLine(y);
        for (int x = 0; x < mask.width(); ++x)
            row[x] = row[x] ? 255 : 0;
    }
}

} // namespace

Region::Region(QSize pictureSize) : pictureSize_(pictureSize)
{
}

QRect Region::boundingBox() const
{
    QRect box;
    for (const QRect &rect : rects_)
        box |= rect;
    return box;
}

int Region::coverage(int x, int y) const
{
    if (mask_.isNull() || !mask_.rect().contains(x, y))
        return 0;
    return mask_.constScanLine(y)[x];
}

void Region::selectRect(const QRect &rect)
{
    clear();
    addRect(rect);
}

void Region::addRect(const QRect &rect)
{
    const QRect clipped = rect & QRect(QPoint(0, 0), pictureSize_);
    if (clipped.isEmpty())
        return;
    // The mask is allocated before the rectangle is recorded, so a failed allocation leaves an
    // empty region empty instead of giving it a rectangle without a mask.
    if (mask_.isNull()) {
        mask_ = emptyMask(pictureSize_);
        if (mask_.isNull())
            return;
    }
    rects_.append(clipped);
    paintRect(clipped);
}

void Region::clear()
{
    rects_.clear();
    mask_ = QImage();
}

void Region::setMaskDepth(int depth)
{
    if (depth != 1 && depth != 8)
        return;
    if (depth == 1 && !mask_.isNull())
        hardenMask(mask_);
    maskDepth_ = depth;
}

bool Region::setMask(const QImage &mask)
{
    if (isEmpty() || mask.size() != pictureSize_ || mask.format() != QImage::Format_Grayscale8)
        return false;
    // The image data is shared until hardenMask writes to it; scanLine then detaches, so the
    // caller's mask keeps its values.
    mask_ = mask;
    if (maskDepth_ == 1)
        hardenMask(mask_);
    return true;
}

void Region::fitTo(QSize picture)
{
    if (picture == pictureSize_)
        return;
    pictureSize_ = picture;
    if (isEmpty())
        return;

    // Only an edge strictly beyond the width (or height) moves the region;
    // one ending exactly there is merely clipped.
    const QRect box = boundingBox();
    // A box with right edge 120 on a picture 100 wide gets dx = 99 - 120 = -21. If the box is
    // wider than the picture, its left edge turns negative and is clipped.
    const int dx = box.right() > picture.width() ? picture.width() - 1 - box.right() : 0;
    const int dy = box.bottom() > picture.height() ? picture.height() - 1 - box.bottom() : 0;

    moveOnto(QPoint(dx, dy), picture);
}

void Region::translate(QPoint offset)
{
    if (!isEmpty() && !offset.isNull())
        moveOnto(offset, pictureSize_);
}

bool Region::operator==(const Region &other) const
{
    return pictureSize_ == other.pictureSize_ && maskDepth_ == other.maskDepth_ && rects_ == other.rects_
        && mask_ == other.mask_;
}

void Region::moveOnto(QPoint offset, QSize picture)
{
    pictureSize_ = picture;
    const QRect pictureRect(QPoint(0, 0), picture);
    QList<QRect> moved;
    for (const QRect &rect : std::as_const(rects_)) {
        const QRect kept = rect.translated(offset) & pictureRect;
        if (!kept.isEmpty())
            moved.append(kept);
    }
    // The rectangles decide whether anything survives: once all of them are outside, a feathered
    // rim still on the picture goes too.
    QImage mask = moved.isEmpty() ? QImage() : movedMask(mask_, offset, picture);
    if (mask.isNull()) {
        clear();
        return;
    }
    rects_ = std::move(moved);
    mask_ = std::move(mask);
}

void Region::paintRect(const QRect &rect)
{
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        std::memset(mask_.scanLine(y) + rect.left(), 255, static_cast<size_t>(rect.width()));
}

} // namespace vorlinex
