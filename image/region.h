#pragma once

// The selection of an image view: one rectangle, or several drawn with Shift
// held, in the coordinates of the picture it was drawn on, with a mask of the
// picture's size. Capture and motion regions have a hard mask (depth 1: every
// pixel 0 or 255); mask regions a feathered one (depth 8: 0..255).

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>

namespace vorlinex {

class Region {
public:
    // An empty region on no picture.
    Region() = default;
    // An empty region on a picture of this size.
    explicit Region(QSize pictureSize);

    QSize pictureSize() const { return pictureSize_; }
    bool isEmpty() const { return rects_.isEmpty(); }
    // The rectangles as drawn, each already clipped to the picture.
    const QList<QRect> &rects() const { return rects_; }
    // Left, top, right and bottom pixel of the rectangles, right and bottom
    // inclusive (QRect's own convention); a null rectangle when empty.
    QRect boundingBox() const;

    int maskDepth() const { return maskDepth_; }
    // Format_Grayscale8 of pictureSize(); a null image when the region is empty.
    const QImage &mask() const { return mask_; }
    // 0 (outside) to 255 (inside); 0 for points off the picture.
    int coverage(int x, int y) const;

    // Replaces the region by one rectangle, clipped to the picture. A
    // rectangle with no pixels (left > right or top > bottom; build one from
    // two dragged corners with QRect::span) leaves the region empty.
    void selectRect(const QRect &rect);
    // Adds a rectangle to the region (drawing with Shift held), clipped to the picture.
    void addRect(const QRect &rect);
    // Removes every rectangle; the mask depth stays, as it belongs to the tool drawing the region.
    void clear();

    // Depth 8 keeps the mask values; depth 1 makes every covered pixel 255.
    // Other depths are ignored.
    void setMaskDepth(int depth);
    // Replaces the mask values of a non-empty region, e.g. after feathering;
    // at depth 1 every covered pixel becomes 255. Returns false (and changes
    // nothing) for an empty region or a mask of another size.
    bool setMask(const QImage &mask);

    // Fits a region drawn on another picture size to a picture of this size:
    // a region reaching beyond the picture's right or bottom border is moved
    // left or up, keeping its size, until that edge is the last column or row;
    // it is never scaled, and what still lies outside is clipped away.
    void fitTo(QSize picture);
    // Moves the region, its mask (a feathered edge included) with it, by
    // offset on the same picture; what leaves the picture is cut away.
    void translate(QPoint offset);

    bool operator==(const Region &other) const;

private:
    // Moves rectangles and mask by offset onto a picture of this size.
    void moveOnto(QPoint offset, QSize picture);
    void paintRect(const QRect &rect);

    QSize pictureSize_{0, 0};
    QList<QRect> rects_;
    int maskDepth_ = 1;
    QImage mask_;
};

} // namespace vorlinex
