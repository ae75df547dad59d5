#pragma once

// How much a picture changed against another: the mean difference of their
// grey values over the area both cover, in percent of full scale. Motion
// control compares each measured frame with the one measured before it.

#include <QImage>

namespace vorlinex {

// The change between two pictures in percent, 0 to 100. Grey is
// (21 x red + 71 x green + 8 x blue) div 100 for each pixel; the pictures are
// compared over the smaller width times the smaller height from their top
// left corners. A picture that is not 24-bit RGB (Format_RGB888), such as the
// empty picture before the first measurement, gives 100.
double pictureChangePercent(const QImage &current, const QImage &previous);

} // namespace vorlinex
