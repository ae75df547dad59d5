#pragma once

// Regions as the tests write them down: rectangles by their inclusive edges,
// the way the region tools and the selection files count them.

#include "image/region.h"

#include <QList>
#include <QRect>
#include <QSize>

namespace vorlinex::test {

inline QRect edges(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The rectangles combined, as Shift adds them.
inline Region regionOf(QSize picture, const QList<QRect> &rects)
{
    Region region(picture);
    for (const QRect &rect : rects)
        region.addRect(rect);
    return region;
}

} // namespace vorlinex::test
