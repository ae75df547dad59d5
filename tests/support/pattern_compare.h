#pragma once

#include <QImage>

#include <cstdlib>
#include <cstring>

namespace vorlinex::test {

// The share of pixels where a picture differs clearly (in any channel) from
// the expected one. Colour conversion and coding leave every pixel near its
// value except right at colour edges, where chroma sampling and JPEG coding
// smear; pixels next to an edge of the expected picture are therefore not
// counted. A shape in another place or a wrong digit still differs inside its area.
inline double differingShare(const QImage &picture, const QImage &expected)
{
    const QImage x = picture.convertToFormat(QImage::Format_RGB888);
    const QImage y = expected.convertToFormat(QImage::Format_RGB888);
    if (x.size() != y.size())
        return 1.0;
    auto far = [](const uchar *p, const uchar *q) {
        return std::abs(p[0] - q[0]) > 48 || std::abs(p[1] - q[1]) > 48 || std::abs(p[2] - q[2]) > 48;
    };
    qint64 differing = 0;
    for (int row = 1; row + 1 < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        const uchar *above = y.constScanLine(row - 1);
        const uchar *below = y.constScanLine(row + 1);
        for (int i = 3; i + 3 < x.width(); ++i) {
            const int at = 3 * i;
            if (std::memcmp(q + at - 9, q + at, 3) || std::memcmp(q + at + 9, q + at, 3)
                || std::memcmp(above + at, q + at, 3) || std::memcmp(below + at, q + at, 3))
                continue;
            if (far(p + at, q + at))
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

} // namespace vorlinex::test
