/*
 * Cuts a picture to the part of the region's bounding box that lies on it, going row by row in
 * RGB888 and letting the region's mask choose between copying and background fill for each run of
 * pixels.
 */
#include "image/region_crop.h"

#include <cstring>

namespace vorlinex {

namespace {

void fillPixels(uchar *row, int count, const uchar rgb[3])
{
    for (int i = 0; i < count; ++i, row += 3) {
        row[0] = rgb[0];
        row[1] = rgb[1];
        row[2] = rgb[2];
    }
}

} // namespace

QImage cropToRegion(const QImage &picture, const Region &region, QRgb background)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    const QRect box = region.boundingBox() & rgb.rect();
    if (region.isEmpty() || box.isEmpty())
        return rgb;

    QImage cropped(box.size(), QImage::Format_RGB888);
    // A null image tells the caller that the result could not be allocated.
    if (cropped.isNull())
        return cropped;
    const uchar fill[3] = {static_cast<uchar>(qRed(background)), static_cast<uchar>(qGreen(background)),
                           static_cast<uchar>(qBlue(background))};
    // The rectangles lie inside the region's own picture, so the box lies inside its mask.
    const QImage &mask = region.mask();

    for (int y = 0; y < box.height(); ++y) {
        // source and target start at the box's left edge, while coverage is indexed by picture
        // column; hence the subtraction in offset.
        const uchar *source = rgb.constScanLine(box.top() + y) + 3 * box.left();
        const uchar *coverage = mask.constScanLine(box.top() + y);
        uchar *target = cropped.scanLine(y);

        // Copy or fill whole runs of equal insideness.
        int x = box.left();
        while (x <= box.right()) {
            const bool inside = coverage[x] != 0;
            // With left edge 10 and coverage 0, 0, 255, 40, two pixels are filled at offset 0 and
            // then two are copied at offset 6.
            int runEnd = x + 1;
            while (runEnd <= box.right() && (coverage[runEnd] != 0) == inside)
                ++runEnd;
            const int offset = 3 * (x - box.left());
            if (inside)
                std::memcpy(target + offset, source + offset, static_cast<size_t>(3 * (runEnd - x)));
            else
                fillPixels(target + offset, runEnd - x, fill);
            x = runEnd;
        }
    }
    return cropped;
}

} // namespace vorlinex
