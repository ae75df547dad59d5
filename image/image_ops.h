#pragma once

// The picture operations of picture production: enhancement (white balance,
// gamma, sharpening), the blur of the privacy masks and the feathering of
// their edges, the inner and outer soft frame, and the flattening of the outer
// frame onto white.
//
// Pictures are Format_RGB888; a picture in another format is converted to it
// first. Only the outer soft frame carries an alpha channel (Format_RGBA8888),
// and only until flattenOntoWhite() removes it again.

#include <QImage>
#include <QRgb>

#include <array>
#include <optional>

namespace vorlinex {

class Region;

// One 256-entry table for each of red, green and blue: value v of a channel
// becomes tables[channel][v].
using ChannelTables = std::array<std::array<uchar, 256>, 3>;

// Balances the colours of the whole picture so that its average is grey.
void autoWhiteBalance(QImage &rgb);

// The tables autoWhiteBalance() applies to this picture; none where it leaves
// the picture unchanged.
std::optional<ChannelTables> whiteBalanceTables(const QImage &picture);

// Each of red, green and blue becomes round(255 x (v / 255)^(1 / g)); a
// factor of 1.0 or one that is not positive leaves the picture unchanged.
void gammaCorrect(QImage &rgb, double g);

// The tables of gammaCorrect(); none for a factor that changes nothing.
std::optional<ChannelTables> gammaTables(double g);

// The tables that do what `first` and then `second` do, in one pass.
ChannelTables chainTables(const ChannelTables &first, const ChannelTables &second);

// Looks every sample up in its channel's table.
void applyChannelTables(QImage &rgb, const ChannelTables &tables);

// Sharpens with the 4-neighbour Laplacian; intensity 1 (faint) to 100
// (strong), values above 100 count as 100, zero or less do nothing.
// `tablesFirst`, when given, goes over the picture first, in the same pass:
// the result is that of applyChannelTables() followed by sharpen().
void sharpen(QImage &rgb, int intensity, const ChannelTables *tablesFirst = nullptr);

// Gaussian blur with standard deviation sigma inside the region only: each
// pixel becomes (cov x blurred + (255 - cov) x original) / 255, rounded, with
// cov the region's mask value there, so a feathered mask fades the blur out
// at its edges. The blur replicates the picture's edge pixels outwards. A
// sigma of zero or less, or an empty region, leaves the picture unchanged;
// sigmas above 1000 count as 1000.
void blurMasked(QImage &rgb, const Region &region, double sigma);

// Softens the edge of a mask region: the region's mask becomes 8-bit and is
// blurred with a Gaussian of standard deviation `width` inside the rectangles'
// bounding box grown by max(trunc(5 x width), 1) pixels on each side (clipped
// to the picture). A width of 0 or less leaves the region unchanged; widths
// above 1000 count as 1000.
void featherMask(Region &region, int width);

// Draws a soft shadow of `color` inwards over the picture's edges, as if the
// surroundings, shifted by the offset, cast it onto the picture; the size of
// the picture does not change. Here and in softShadow() the radius counts up
// to 100 and the offsets from -100 to 100, the ranges of the settings.
void innerShadow(QImage &rgb, int radius, int offsetX, int offsetY, QRgb color);

// How many pixels softShadow() adds to the width and to the height:
// max(2 x max(|offsetX|, |offsetY|) + trunc(5 x radius), 1).
int softShadowEnlargement(int radius, int offsetX, int offsetY);

// The picture, opaque, over a soft shadow of `color` shifted by the offset, on
// a transparent canvas (Format_RGBA8888) enlarged by softShadowEnlargement()
// in width and in height. The picture lies in the middle: its top left corner
// is at (e / 2, e / 2), with e the enlargement, so the shadow fits for every
// offset.
QImage softShadow(const QImage &rgb, int radius, int offsetX, int offsetY, QRgb color);

// Mixes two colours byte by byte (all four bytes): each byte of the result is
// (p_k x (d - c) + q_k x c) div d. c is clamped to 0..d; a d of zero or less
// returns p.
QRgb blendColor(QRgb p, QRgb q, int c, int d);

// Lays a picture with an alpha channel onto white and drops the channel: every
// pixel with alpha a below 255 gets, on each of red, green and blue,
// ((255 - a) x 255 + a x v) div 255 (blendColor with white, the pixel, a and
// 255); opaque pixels keep their colour. The picture becomes Format_RGB888.
void flattenOntoWhite(QImage &rgba);

} // namespace vorlinex
