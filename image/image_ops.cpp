#include "image/image_ops.h"

#include "image/region.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace vorlinex {

namespace {

constexpr int kMaxThreads = 4;
// Below this many samples a second thread costs more than it saves.
constexpr qsizetype kParallelSamples = 1 << 16;
constexpr double kMaxSigma = 1000.0;
// The shadows keep to the ranges the settings dialog offers.
constexpr int kMaxShadowRadius = 100;
constexpr int kMaxShadowOffset = 100;

bool makeRgb888(QImage &picture)
{
    if (picture.isNull())
        return false;
    if (picture.format() != QImage::Format_RGB888)
        picture.convertTo(QImage::Format_RGB888);
    return picture.format() == QImage::Format_RGB888;
}

int partsFor(qsizetype samples, int items)
{
    if (samples < kParallelSamples || items < 2)
        return 1;
    const int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxThreads);
    return std::min(cores, items);
}

// Runs body(part, begin, end) for `parts` contiguous slices of [0, count) at
// the same time, the first on the calling thread. Each part may write only
// the data of its own slice.
template <typename Body>
void runParts(int parts, int count, const Body &body)
{
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<size_t>(parts - 1));
    for (int part = 1; part < parts; ++part)
        helpers.emplace_back([&body, part, parts, count] {
            body(part, static_cast<int>(qint64(count) * part / parts),
                 static_cast<int>(qint64(count) * (part + 1) / parts));
        });
    body(0, 0, static_cast<int>(qint64(count) / parts));
}

// Row-parallel loop over a picture; body(y) must touch row y only.
template <typename RowBody>
void forEachRow(const QImage &picture, const RowBody &body)
{
    const int parts = partsFor(picture.sizeInBytes(), picture.height());
    runParts(parts, picture.height(), [&body](int, int begin, int end) {
        for (int y = begin; y < end; ++y)
            body(y);
    });
}

// Gaussian blur by Deriche's recursive filter: the Gaussian exp(-t^2 / 2)
// (t in standard deviations, t >= 0) is fitted by two damped oscillations
//   (a cos(w t) + b sin(w t)) exp(-l t),
// each of which is Re(c z^n) at pixel n with c = a - ib and
// z = exp((-l + iw) / sigma). A line is filtered by one complex first-order
// recursion per term running forwards (pixels at and before n) and one
// running backwards (pixels after n); every pixel costs the same whatever
// sigma is. The fit is within 0.06 % of the peak, far below one level of 255.
// The first-order (parallel) form keeps its precision in single-precision
// floats at large sigmas, where the poles crowd towards 1 and the usual
// fourth-order direct form would lose all of it.
class RecursiveGaussian {
public:
    explicit RecursiveGaussian(double sigma)
    {
        struct Term {
            double a, b, l, w;
        };
        static constexpr std::array<Term, 2> kFit{{{1.680, 3.735, 1.783, 0.6318}, {-0.6803, -0.2598, 1.723, 1.997}}};
        std::array<std::complex<double>, 2> z, c;
        double gain = 0;
        for (size_t k = 0; k < 2; ++k) {
            z[k] = std::exp(std::complex<double>(-kFit[k].l, kFit[k].w) / sigma);
            c[k] = std::complex<double>(kFit[k].a, -kFit[k].b);
            // Sum of Re(c z^|n|) over every integer n: the filter's response to a constant.
            gain += (c[k] * (1.0 + z[k]) / (1.0 - z[k])).real();
        }
        for (size_t k = 0; k < 2; ++k) {
            const std::complex<double> weight = c[k] / gain;
            // Steady states for a line continued by its end pixel: forwards
            // the state holds x / (1 - z), backwards x z / (1 - z).
            const std::complex<double> forwardStart = 1.0 / (1.0 - z[k]);
            const std::complex<double> backwardStart = z[k] / (1.0 - z[k]);
            poles_[k] = {float(z[k].real()), float(z[k].imag())};
            weights_[k] = {float(weight.real()), float(weight.imag())};
            forwardStart_[k] = {float(forwardStart.real()), float(forwardStart.imag())};
            backwardStart_[k] = {float(backwardStart.real()), float(backwardStart.imag())};
        }
    }

    // Filters Lanes lines of `length` samples in place; sample i of lane l is
    // data[i * stride + l]. The lines' end samples are taken as repeated
    // outwards. `forward` is scratch of length * Lanes floats.
    template <int Lanes>
    void filter(float *__restrict data, int length, qsizetype stride, float *__restrict forward) const
    {
        const Complex z0 = poles_[0], z1 = poles_[1];
        const Complex c0 = weights_[0], c1 = weights_[1];
        alignas(64) float re0[Lanes], im0[Lanes], re1[Lanes], im1[Lanes], next[Lanes];

        for (int l = 0; l < Lanes; ++l) {
            re0[l] = data[l] * forwardStart_[0].re;
            im0[l] = data[l] * forwardStart_[0].im;
            re1[l] = data[l] * forwardStart_[1].re;
            im1[l] = data[l] * forwardStart_[1].im;
        }
        for (int i = 0; i < length; ++i) {
            const float *__restrict x = data + i * stride;
            float *__restrict y = forward + qsizetype(i) * Lanes;
            for (int l = 0; l < Lanes; ++l) {
                const float r0 = x[l] + z0.re * re0[l] - z0.im * im0[l];
                const float i0 = z0.re * im0[l] + z0.im * re0[l];
                const float r1 = x[l] + z1.re * re1[l] - z1.im * im1[l];
                const float i1 = z1.re * im1[l] + z1.im * re1[l];
                re0[l] = r0, im0[l] = i0, re1[l] = r1, im1[l] = i1;
                y[l] = c0.re * r0 - c0.im * i0 + c1.re * r1 - c1.im * i1;
            }
        }

        float *__restrict last = data + qsizetype(length - 1) * stride;
        for (int l = 0; l < Lanes; ++l) {
            re0[l] = last[l] * backwardStart_[0].re;
            im0[l] = last[l] * backwardStart_[0].im;
            re1[l] = last[l] * backwardStart_[1].re;
            im1[l] = last[l] * backwardStart_[1].im;
            next[l] = last[l];
            last[l] = forward[qsizetype(length - 1) * Lanes + l] + c0.re * re0[l] - c0.im * im0[l] + c1.re * re1[l]
                - c1.im * im1[l];
        }
        for (int i = length - 2; i >= 0; --i) {
            float *__restrict x = data + i * stride;
            const float *__restrict y = forward + qsizetype(i) * Lanes;
            for (int l = 0; l < Lanes; ++l) {
                const float s0 = next[l] + re0[l], t0 = im0[l];
                const float s1 = next[l] + re1[l], t1 = im1[l];
                const float r0 = z0.re * s0 - z0.im * t0, i0 = z0.re * t0 + z0.im * s0;
                const float r1 = z1.re * s1 - z1.im * t1, i1 = z1.re * t1 + z1.im * s1;
                re0[l] = r0, im0[l] = i0, re1[l] = r1, im1[l] = i1;
                next[l] = x[l];
                x[l] = y[l] + c0.re * r0 - c0.im * i0 + c1.re * r1 - c1.im * i1;
            }
        }
    }

private:
    struct Complex {
        float re = 0, im = 0;
    };
    std::array<Complex, 2> poles_, weights_, forwardStart_, backwardStart_;
};

// Rows are filtered eight at a time, the lanes holding their samples side by
// side; columns in strips of this many floats.
constexpr int kRowsPerBlock = 8;
constexpr int kStripLanes = 96;

// Blurs the pixels of `out` from the pixels of `work` (which contains `out`),
// work's edge pixels repeated outwards: first along the rows of `work`, then
// down the columns. Between the two the window is kept in vertical strips of
// out's columns, each strip one block of memory, so that the column pass and
// the hand-over read it in order.
template <int Channels>
class WindowBlur {
public:
    WindowBlur(QRect work, QRect out, double sigma)
        : gaussian_(sigma), work_(work), out_(out), strips_((out.width() + kStripPixels - 1) / kStripPixels),
          values_(std::make_unique_for_overwrite<float[]>(size_t(strips_) * work.height() * kStripLanes))
    {
    }

    // Hands the result over piece by piece, on several threads at once but
    // never the same pixel twice: deliver(y, x, count, values) with `values`
    // the count x Channels blurred samples of the pixels from (x, y) rightwards.
    template <typename Deliver>
    void run(const uchar *bits, qsizetype bytesPerLine, const Deliver &deliver)
    {
        blurRows(bits, bytesPerLine);
        blurColumns(deliver);
    }

private:
    static constexpr int kLanes = kRowsPerBlock * Channels;
    static constexpr int kStripPixels = kStripLanes / Channels;
    static_assert(kStripLanes % Channels == 0);

    float *stripRow(int strip, int y) const
    {
        return values_.get() + (qsizetype(strip) * work_.height() + (y - work_.top())) * kStripLanes;
    }

    void blurRows(const uchar *bits, qsizetype bytesPerLine)
    {
        const int blocks = (work_.height() + kRowsPerBlock - 1) / kRowsPerBlock;
        const int parts = partsFor(qsizetype(work_.width()) * work_.height() * Channels, blocks);
        const size_t blockFloats = size_t(work_.width()) * kLanes;
        const std::vector<float> perPart(2 * blockFloats);
        std::vector<std::vector<float>> scratch(size_t(parts), perPart);

        runParts(parts, blocks, [&](int part, int begin, int end) {
            float *block = scratch[size_t(part)].data();
            float *forward = block + blockFloats;
            for (int b = begin; b < end; ++b) {
                const int top = work_.top() + b * kRowsPerBlock;
                const int rows = std::min(kRowsPerBlock, work_.bottom() + 1 - top);
                std::array<const uchar *, kRowsPerBlock> sources;
                for (int r = 0; r < kRowsPerBlock; ++r) {
                    // A short last block repeats its last row to fill the lanes.
                    sources[size_t(r)] =
                        bits + (top + std::min(r, rows - 1)) * bytesPerLine + qsizetype(work_.left()) * Channels;
                }
                for (int x = 0; x < work_.width(); ++x)
                    for (int r = 0; r < kRowsPerBlock; ++r)
                        for (int c = 0; c < Channels; ++c)
                            block[x * kLanes + r * Channels + c] = sources[size_t(r)][x * Channels + c];
                gaussian_.filter<kLanes>(block, work_.width(), kLanes, forward);

                const float *outLeft = block + (out_.left() - work_.left()) * kLanes;
                for (int s = 0; s < strips_; ++s) {
                    const int first = s * kStripPixels;
                    const int count = std::min(kStripPixels, out_.width() - first);
                    for (int r = 0; r < rows; ++r) {
                        float *target = stripRow(s, top + r);
                        const float *source = outLeft + first * kLanes + r * Channels;
                        for (int x = 0; x < count; ++x)
                            for (int c = 0; c < Channels; ++c)
                                target[x * Channels + c] = source[x * kLanes + c];
                        std::fill(target + count * Channels, target + kStripLanes, 0.0f);
                    }
                }
            }
        });
    }

    template <typename Deliver>
    void blurColumns(const Deliver &deliver)
    {
        const int parts = partsFor(qsizetype(strips_) * work_.height() * kStripLanes, strips_);
        const std::vector<float> perPart(size_t(work_.height()) * kStripLanes);
        std::vector<std::vector<float>> scratch(size_t(parts), perPart);

        runParts(parts, strips_, [&](int part, int begin, int end) {
            for (int s = begin; s < end; ++s) {
                gaussian_.filter<kStripLanes>(stripRow(s, work_.top()), work_.height(), kStripLanes,
                                              scratch[size_t(part)].data());
                const int x = out_.left() + s * kStripPixels;
                const int count = std::min(kStripPixels, out_.right() + 1 - x);
                for (int y = out_.top(); y <= out_.bottom(); ++y)
                    deliver(y, x, count, stripRow(s, y));
            }
        });
    }

    const RecursiveGaussian gaussian_;
    const QRect work_, out_;
    const int strips_;
    const std::unique_ptr<float[]> values_;
};

// A large blur only keeps detail far coarser than a pixel, so it is computed
// on a grid of factor x factor pixel blocks and interpolated back. The block
// averages add a box of variance (factor^2 - 1) / 12 and the linear
// interpolation on average factor^2 / 6; the grid's Gaussian makes up the
// rest. The interpolation's error at a hard edge of full contrast is about
// 8 (factor / sigma)^2 levels, a twentieth of a level with one block per
// twelve sigmas.
constexpr double kSigmaPerBlock = 12.0;
constexpr int kMaxBlockSize = 64;

int blockSizeFor(double sigma)
{
    return std::clamp(int(sigma / kSigmaPerBlock), 1, kMaxBlockSize);
}

// The work window in blocks, starting at its top left pixel, with one extra
// block all around holding the window's edge pixels repeated outwards (the
// edge rule seen at the grid's scale); the grid's own blur repeats those.
class CoarseBlur {
public:
    CoarseBlur(QRect work, int blockSize)
        : work_(work), block_(blockSize), columns_((work.width() + blockSize - 1) / blockSize + 2),
          rows_((work.height() + blockSize - 1) / blockSize + 2), values_(size_t(columns_) * rows_ * 3)
    {
        columnPositions_.reserve(size_t(work.width()));
        for (int x = 0; x < work.width(); ++x)
            columnPositions_.push_back(gridPosition(x, columns_));
    }

    void run(const uchar *bits, qsizetype bytesPerLine, double sigma)
    {
        average(bits, bytesPerLine);
        const double fineVariance = (double(block_) * block_ - 1) / 12 + double(block_) * block_ / 6;
        const double coarseSigma = std::sqrt(std::max(sigma * sigma - fineVariance, 0.25)) / block_;
        const RecursiveGaussian gaussian(coarseSigma);
        std::vector<float> forward(size_t(std::max(columns_, rows_)) * 3);
        for (int j = 0; j < rows_; ++j)
            gaussian.filter<3>(row(j), columns_, 3, forward.data());
        for (int i = 0; i < columns_; ++i)
            gaussian.filter<3>(values_.data() + 3 * i, rows_, qsizetype(columns_) * 3, forward.data());
    }

    // The blurred pixels of picture row y from column `left` on, linearly
    // interpolated between the blocks' centres; `line` is scratch of
    // lineFloats() floats, `blurred` receives count x 3 samples.
    void interpolateRow(int y, int left, int count, float *line, float *blurred) const
    {
        const auto [j, ty] = gridPosition(y - work_.top(), rows_);
        const Position *columns = columnPositions_.data() + (left - work_.left());
        const int first = columns[0].cell;
        const int last = columns[count - 1].cell;
        const float *upper = row(j), *lower = row(j + 1);
        for (int k = 3 * first; k < 3 * (last + 2); ++k)
            line[k] = upper[k] + ty * (lower[k] - upper[k]);
        for (int x = 0; x < count; ++x) {
            const auto [i, tx] = columns[x];
            const float *a = line + 3 * i;
            for (int c = 0; c < 3; ++c)
                blurred[3 * x + c] = a[c] + tx * (a[c + 3] - a[c]);
        }
    }

    int lineFloats() const { return columns_ * 3; }

private:
    struct Position {
        int cell;     // the grid column or row at or before the pixel's centre
        float weight; // of the next one
    };
    // Block b covers window pixels b x block to b x block + block - 1 and is
    // grid cell b + 1; its centre lies at b x block + (block - 1) / 2.
    Position gridPosition(int pixel, int cells) const
    {
        const float cell = (float(pixel) + 0.5f) / float(block_) + 0.5f;
        const int index = std::clamp(int(cell), 0, cells - 2);
        return {index, cell - float(index)};
    }

    float *row(int j) { return values_.data() + qsizetype(j) * columns_ * 3; }
    const float *row(int j) const { return values_.data() + qsizetype(j) * columns_ * 3; }

    // Block means, the edge pixels repeated outwards where a block reaches
    // past the window. The rows of a block are summed first, sample by
    // sample, then the sums across each block.
    void average(const uchar *bits, qsizetype bytesPerLine)
    {
        const auto line = [&](int y) { return bits + y * bytesPerLine + qsizetype(work_.left()) * 3; };
        const int samples = work_.width() * 3;
        const float blockArea = float(block_) * float(block_);
        const int blockRows = rows_ - 2;
        const int parts = partsFor(qsizetype(samples) * work_.height(), blockRows);
        runParts(parts, blockRows, [&](int, int begin, int end) {
            // kMaxBlockSize rows of 255 fit.
            std::vector<quint16> sums(static_cast<size_t>(samples));
            for (int b = begin; b < end; ++b) {
                std::fill(sums.begin(), sums.end(), quint16(0));
                for (int r = 0; r < block_; ++r) {
                    const uchar *pixels = line(std::min(work_.top() + b * block_ + r, work_.bottom()));
                    for (int i = 0; i < samples; ++i)
                        sums[size_t(i)] += pixels[i];
                }
                storeBlockRow(sums.data(), row(b + 1), 1.0f / blockArea);
            }
        });
        for (const auto &[y, cellRow] : {std::pair{work_.top(), 0}, std::pair{work_.bottom(), rows_ - 1}}) {
            const std::vector<quint16> edge(line(y), line(y) + samples);
            storeBlockRow(edge.data(), row(cellRow), 1.0f / float(block_));
        }
    }

    // One grid row from a line of column sums: the sums across each block,
    // times scale.
    void storeBlockRow(const quint16 *sums, float *target, float scale) const
    {
        const int width = work_.width();
        const quint16 *last = sums + 3 * (width - 1);
        for (int c = 0; c < 3; ++c) {
            target[c] = float(block_) * float(sums[c]) * scale;
            target[3 * (columns_ - 1) + c] = float(block_) * float(last[c]) * scale;
        }
        for (int b = 0; b < columns_ - 2; ++b) {
            const int begin = b * block_, end = std::min(begin + block_, width);
            std::array<int, 3> total{};
            for (int x = begin; x < end; ++x)
                for (int c = 0; c < 3; ++c)
                    total[size_t(c)] += sums[3 * x + c];
            for (int c = 0; c < 3; ++c)
                target[3 * (b + 1) + c] = float(total[size_t(c)] + (begin + block_ - end) * last[c]) * scale;
        }
    }

    const QRect work_;
    const int block_;
    const int columns_, rows_;
    std::vector<float> values_;
    std::vector<Position> columnPositions_;
};

// On x86-64 the hottest integer loops are also built for AVX2 and run so
// where the processor has it; being integer work, both versions give the same
// results. (A plain run-time check rather than an ifunc clone, whose resolver
// runs too early for the sanitizers.)
#if defined(__x86_64__)
#define AVX2_BUILD 1
bool processorHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The sharpening of one row of samples. round(n x l / 100), l the Laplacian,
// is worked out on 16 bits so that the loop runs on eight or more samples at
// once: a Laplacian beyond +-limit changes a sample by 255 levels or more, so
// clamping it there leaves every result as it was, and keeps n x l within
// 16 bits.
class SharpenKernel {
public:
    explicit SharpenKernel(int intensity)
        : n_(qint16(intensity)), limit_(qint16((kSaturatingProduct + intensity - 1) / intensity))
    {
    }

    void sharpenRow(const uchar *up, const uchar *centre, const uchar *down, uchar *target, int samples) const
    {
#ifdef AVX2_BUILD
        if (processorHasAvx2())
            return sharpenRowAvx2(up, centre, down, target, samples);
#endif
        sharpenRowOf(up, centre, down, target, samples);
    }

private:
#ifdef AVX2_BUILD
    __attribute__((target("avx2"))) void sharpenRowAvx2(const uchar *up, const uchar *centre, const uchar *down,
                                                        uchar *target, int samples) const
    {
        sharpenRowOf(up, centre, down, target, samples);
    }
#endif

    [[gnu::always_inline]] void sharpenRowOf(const uchar *__restrict up, const uchar *__restrict centre,
                                             const uchar *__restrict down, uchar *__restrict target, int samples) const
    {
        // The first and the last pixel are their own missing neighbours.
        const int firstEnd = std::min(3, samples);
        const int lastBegin = std::max(3, samples - 3);
        for (int i = 0; i < firstEnd; ++i)
            target[i] = sharpened(centre[i], up[i], down[i], centre[i], i + 3 < samples ? centre[i + 3] : centre[i]);
        for (int i = 3; i < samples - 3; ++i)
            target[i] = sharpened(centre[i], up[i], down[i], centre[i - 3], centre[i + 3]);
        for (int i = lastBegin; i < samples; ++i)
            target[i] = sharpened(centre[i], up[i], down[i], centre[i - 3], centre[i]);
    }

    // n x limit + 50 reaches 25600, n x -limit + 50 goes down to -25500: a
    // change of at least +256 or at most -255 levels.
    static constexpr int kSaturatingProduct = 25550;
    // Makes the dividend non-negative (and keeps it below 2^16) so that the
    // division rounds down; a multiple of 100.
    static constexpr int kBias = 25600;

    [[gnu::always_inline]] uchar sharpened(int v, int up, int down, int left, int right) const
    {
        const qint16 laplacian = qint16(4 * v - up - down - left - right);
        const qint16 limited = std::clamp(laplacian, qint16(-limit_), limit_);
        const quint16 dividend = quint16(qint16(n_ * limited) + (50 + kBias));
        const qint16 change = qint16(quint16(dividend / 100) - kBias / 100);
        return uchar(std::clamp(v + change, 0, 255));
    }

    const qint16 n_;
    const qint16 limit_;
};

// The sums of red, green and blue over the pixels of a row that have no
// channel at 255 (a row's sums fit 32 bits). The row is added up sixteen
// pixels at a time as flat bytes, which vectorises; the rare block holding a
// 255 takes its clipped pixels out again.
[[gnu::always_inline]] inline std::array<quint32, 3> unclippedRowSumsOf(const uchar *row, int width)
{
    constexpr int kBlockPixels = 16;
    constexpr int kBlockBytes = 3 * kBlockPixels;
    // 16-bit lanes hold the sums of this many blocks.
    constexpr int kBlocksPerRun = 65535 / 255;
    std::array<quint32, 3> sums{};
    const auto takeOutClipped = [&sums](const uchar *pixel, int count) {
        for (int x = 0; x < count; ++x, pixel += 3)
            if (pixel[0] == 255 || pixel[1] == 255 || pixel[2] == 255)
                for (size_t c = 0; c < 3; ++c)
                    sums[c] -= pixel[c];
    };
    const int blocks = width / kBlockPixels;
    for (int runBegin = 0; runBegin < blocks; runBegin += kBlocksPerRun) {
        // Byte k of every block adds to lane k, of channel k mod 3.
        std::array<quint16, kBlockBytes> lanes{};
        for (int b = runBegin; b < std::min(runBegin + kBlocksPerRun, blocks); ++b) {
            const uchar *block = row + b * kBlockBytes;
            uchar highest = 0;
            for (int k = 0; k < kBlockBytes; ++k) {
                lanes[size_t(k)] = quint16(lanes[size_t(k)] + block[k]);
                highest = std::max(highest, block[k]);
            }
            if (highest == 255)
                takeOutClipped(block, kBlockPixels);
        }
        for (int k = 0; k < kBlockBytes; ++k)
            sums[size_t(k % 3)] += lanes[size_t(k)];
    }
    const uchar *tail = row + blocks * kBlockBytes;
    for (int x = 0; x < width - blocks * kBlockPixels; ++x)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += tail[3 * x + c];
    takeOutClipped(tail, width - blocks * kBlockPixels);
    return sums;
}

#ifdef AVX2_BUILD
__attribute__((target("avx2"))) std::array<quint32, 3> unclippedRowSumsAvx2(const uchar *row, int width)
{
    return unclippedRowSumsOf(row, width);
}
#endif

std::array<quint32, 3> unclippedRowSums(const uchar *row, int width)
{
#ifdef AVX2_BUILD
    if (processorHasAvx2())
        return unclippedRowSumsAvx2(row, width);
#endif
    return unclippedRowSumsOf(row, width);
}

// Looks the samples of a row of `width` pixels up in their channels' tables.
void lookUpRow(const ChannelTables &tables, uchar *row, int width)
{
    // Local and unaliased, so that the tables' addresses stay in registers.
    const uchar *__restrict red = tables[0].data();
    const uchar *__restrict green = tables[1].data();
    const uchar *__restrict blue = tables[2].data();
    uchar *__restrict pixel = row;
    for (int x = 0; x < width; ++x, pixel += 3) {
        pixel[0] = red[pixel[0]];
        pixel[1] = green[pixel[1]];
        pixel[2] = blue[pixel[2]];
    }
}

// The smallest rectangle holding every non-zero value of a grey mask.
QRect nonZeroExtent(const QImage &mask)
{
    QRect extent;
    for (int y = 0; y < mask.height(); ++y) {
        const uchar *row = mask.constScanLine(y);
        const uchar *end = row + mask.width();
        const uchar *first = std::find_if(row, end, [](uchar v) { return v != 0; });
        if (first == end)
            continue;
        const uchar *last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(first),
                                         [](uchar v) { return v != 0; })
                                .base()
            - 1;
        extent |= QRect(QPoint(int(first - row), y), QPoint(int(last - row), y));
    }
    return extent;
}

// For each of `count` pixels along one axis, the share of a Gaussian of
// standard deviation sigma around the pixel's centre that falls on the
// interval [begin, end): 1 deep inside, 1/2 on its edges, 0 far outside.
std::vector<float> gaussianCoverage(int count, double begin, double end, double sigma)
{
    const auto below = [sigma](double t) { return 0.5 * std::erfc(-t / (sigma * std::sqrt(2.0))); };
    std::vector<float> coverage(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        const double centre = i + 0.5;
        coverage[size_t(i)] = float(below(centre - begin) - below(centre - end));
    }
    return coverage;
}

double shadowSigma(int radius)
{
    return std::clamp(radius, 1, kMaxShadowRadius) / 2.0;
}

} // namespace

// Grey world: the average scene reflects grey, so each channel is scaled to
// make its mean equal to the mean of the three channel means. Pixels with a
// channel at 255 are left out of the means, as clipped highlights no longer
// show the colour cast; the scale factors are limited to 0.5..2 so that a
// scene filled with one colour is not turned grey.
std::optional<ChannelTables> whiteBalanceTables(const QImage &picture)
{
    QImage rgb = picture;
    if (!makeRgb888(rgb))
        return std::nullopt;
    const int parts = partsFor(rgb.sizeInBytes(), rgb.height());
    std::vector<std::array<quint64, 3>> partSums(static_cast<size_t>(parts));
    runParts(parts, rgb.height(), [&](int part, int begin, int end) {
        std::array<quint64, 3> &partSum = partSums[size_t(part)];
        for (int y = begin; y < end; ++y) {
            const std::array<quint32, 3> row = unclippedRowSums(rgb.constScanLine(y), rgb.width());
            for (size_t c = 0; c < 3; ++c)
                partSum[c] += row[c];
        }
    });
    std::array<double, 3> sums{};
    for (const auto &partSum : partSums)
        for (size_t c = 0; c < 3; ++c)
            sums[c] += double(partSum[c]);
    if (sums[0] == 0 || sums[1] == 0 || sums[2] == 0)
        return std::nullopt;

    const double grey = (sums[0] + sums[1] + sums[2]) / 3.0;
    ChannelTables tables;
    for (size_t c = 0; c < 3; ++c) {
        const double gain = std::clamp(grey / sums[c], 0.5, 2.0);
        for (int v = 0; v < 256; ++v)
            tables[c][size_t(v)] = uchar(std::min(255L, std::lround(v * gain)));
    }
    return tables;
}

void autoWhiteBalance(QImage &rgb)
{
    if (const auto tables = whiteBalanceTables(rgb))
        applyChannelTables(rgb, *tables);
}

std::optional<ChannelTables> gammaTables(double g)
{
    if (!(g > 0) || g == 1.0 || !std::isfinite(g))
        return std::nullopt;
    ChannelTables tables;
    for (int v = 0; v < 256; ++v)
        tables[0][size_t(v)] = uchar(std::lround(255.0 * std::pow(v / 255.0, 1.0 / g)));
    tables[1] = tables[2] = tables[0];
    return tables;
}

void gammaCorrect(QImage &rgb, double g)
{
    if (const auto tables = gammaTables(g))
        applyChannelTables(rgb, *tables);
}

ChannelTables chainTables(const ChannelTables &first, const ChannelTables &second)
{
    ChannelTables chained;
    for (size_t c = 0; c < 3; ++c)
        for (size_t v = 0; v < 256; ++v)
            chained[c][v] = second[c][first[c][v]];
    return chained;
}

void applyChannelTables(QImage &rgb, const ChannelTables &tables)
{
    if (!makeRgb888(rgb))
        return;
    uchar *bits = rgb.bits();
    const qsizetype bytesPerLine = rgb.bytesPerLine();
    const int width = rgb.width();
    forEachRow(rgb, [&](int y) { lookUpRow(tables, bits + y * bytesPerLine, width); });
}

// Each sample v becomes v + round(n x (4v - up - down - left - right) / 100),
// clamped to 0..255, with n the intensity and the neighbours taken from the
// original picture (edge pixels repeated outwards): intensity 100 is the
// classic kernel with 5 in the middle and -1 on the four sides.
void sharpen(QImage &rgb, int intensity, const ChannelTables *tablesFirst)
{
    const int n = std::min(intensity, 100);
    if (n <= 0) {
        if (tablesFirst)
            applyChannelTables(rgb, *tablesFirst);
        return;
    }
    if (!makeRgb888(rgb))
        return;
    const SharpenKernel kernel(n);
    const int height = rgb.height();
    const int width = rgb.width();
    const int samples = 3 * width;
    uchar *bits = rgb.bits();
    const qsizetype bytesPerLine = rgb.bytesPerLine();
    const auto row = [&](int y) { return bits + y * bytesPerLine; };
    // The tables go over each row just before the sharpening first reads it.
    const auto lookUp = [&](uchar *samplesOfRow) {
        if (tablesFirst)
            lookUpRow(*tablesFirst, samplesOfRow, width);
    };

    // A part reads the original row on either side of its slice, rows that
    // its neighbours overwrite; those are saved before any part starts.
    const int parts = partsFor(rgb.sizeInBytes(), height);
    const auto sliceBegin = [&](int part) { return int(qint64(height) * part / parts); };
    std::vector<std::vector<uchar>> above(static_cast<size_t>(parts)), below(static_cast<size_t>(parts));
    for (int part = 1; part < parts; ++part) {
        const int boundary = sliceBegin(part);
        above[size_t(part)].assign(row(boundary - 1), row(boundary - 1) + samples);
        below[size_t(part - 1)].assign(row(boundary), row(boundary) + samples);
        lookUp(above[size_t(part)].data());
        lookUp(below[size_t(part - 1)].data());
    }

    runParts(parts, height, [&](int part, int begin, int end) {
        // The original of the current row and of the one above it, taken
        // just before each is overwritten.
        std::vector<uchar> saved(2 * size_t(samples));
        const uchar *up = begin > 0 ? above[size_t(part)].data() : nullptr;
        lookUp(row(begin));
        for (int y = begin; y < end; ++y) {
            uchar *target = row(y);
            uchar *centre = saved.data() + size_t(y & 1) * samples;
            std::memcpy(centre, target, size_t(samples));
            if (y + 1 < end)
                lookUp(row(y + 1));
            const uchar *down = y + 1 < end ? row(y + 1) : y + 1 < height ? below[size_t(part)].data() : centre;
            kernel.sharpenRow(up ? up : centre, centre, down, target, samples);
            up = centre;
        }
    });
}

void blurMasked(QImage &rgb, const Region &region, double sigma)
{
    if (!(sigma > 0) || region.isEmpty() || !makeRgb888(rgb))
        return;
    sigma = std::min(sigma, kMaxSigma);
    const QImage &mask = region.mask();
    const QRect out = nonZeroExtent(mask) & rgb.rect();
    if (out.isEmpty())
        return;
    // Beyond four standard deviations the Gaussian holds less than 1/30000 of its weight.
    const int reach = int(std::ceil(4 * sigma));
    const QRect work = out.adjusted(-reach, -reach, reach, reach) & rgb.rect();

    uchar *bits = rgb.bits();
    const qsizetype bytesPerLine = rgb.bytesPerLine();
    const auto blend = [&](int y, int x, int count, const float *blurred) {
        const uchar *__restrict coverage = mask.constScanLine(y) + x;
        uchar *__restrict pixel = bits + y * bytesPerLine + qsizetype(x) * 3;
        // Without a branch, so that it vectorises: a coverage of 0 gives the
        // pixel's own value.
        const auto mixed = [](int original, float blurredValue, float weight) {
            // (cov x blurred + (255 - cov) x original) / 255, rearranged.
            return uchar(std::clamp(int(original + weight * (blurredValue - original) + 0.5f), 0, 255));
        };
        // The weights are spread to the samples first, in pieces, so that the
        // mixing is one plain loop over samples.
        constexpr int kPiecePixels = 64;
        for (int first = 0; first < count; first += kPiecePixels) {
            const int pieceSamples = 3 * std::min(kPiecePixels, count - first);
            std::array<float, 3 * kPiecePixels> weights;
            for (int k = 0; k < pieceSamples; k += 3)
                weights[size_t(k)] = weights[size_t(k + 1)] = weights[size_t(k + 2)] =
                    float(coverage[first + k / 3]) * (1.0f / 255.0f);
            uchar *__restrict samples = pixel + 3 * first;
            const float *__restrict values = blurred + 3 * first;
            for (int k = 0; k < pieceSamples; ++k)
                samples[k] = mixed(samples[k], values[k], weights[size_t(k)]);
        }
    };

    const int blockSize = blockSizeFor(sigma);
    if (blockSize > 1) {
        CoarseBlur coarse(work, blockSize);
        coarse.run(bits, bytesPerLine, sigma);
        const int parts = partsFor(qsizetype(out.width()) * out.height() * 3, out.height());
        runParts(parts, out.height(), [&](int, int begin, int end) {
            std::vector<float> line(size_t(coarse.lineFloats()));
            std::vector<float> blurred(size_t(out.width()) * 3);
            for (int y = out.top() + begin; y < out.top() + end; ++y) {
                // Only the covered stretch of the row is interpolated.
                const uchar *coverage = mask.constScanLine(y);
                int left = out.left(), right = out.right();
                while (left <= right && coverage[left] == 0)
                    ++left;
                while (right > left && coverage[right] == 0)
                    --right;
                if (left > right)
                    continue;
                coarse.interpolateRow(y, left, right + 1 - left, line.data(), blurred.data());
                blend(y, left, right + 1 - left, blurred.data());
            }
        });
        return;
    }

    WindowBlur<3>(work, out, sigma).run(bits, bytesPerLine, [&](int y, int x, int count, const float *blurred) {
        // The pieces come down a strip, one picture row apart: too far apart for
        // the processor to fetch them ahead by itself.
        const int ahead = std::min(y + 8, out.bottom());
        __builtin_prefetch(bits + ahead * bytesPerLine + qsizetype(x) * 3, 1);
        __builtin_prefetch(bits + ahead * bytesPerLine + qsizetype(x) * 3 + 64, 1);
        __builtin_prefetch(mask.constScanLine(ahead) + x);
        blend(y, x, count, blurred);
    });
}

void featherMask(Region &region, int width)
{
    if (width <= 0 || region.isEmpty())
        return;
    width = std::min(width, int(kMaxSigma));
    region.setMaskDepth(8);
    QImage mask = region.mask();
    const int grow = std::max(5 * width, 1);
    const QRect box = region.boundingBox().adjusted(-grow, -grow, grow, grow) & mask.rect();
    uchar *bits = mask.bits();
    const qsizetype bytesPerLine = mask.bytesPerLine();
    WindowBlur<1>(box, box, width).run(bits, bytesPerLine, [&](int y, int x, int count, const float *blurred) {
        uchar *target = bits + y * bytesPerLine + x;
        for (int i = 0; i < count; ++i)
            target[i] = uchar(std::clamp(int(blurred[i] + 0.5f), 0, 255));
    });
    region.setMask(mask);
}

// The shadow's opacity at a pixel is 1 - Fx(x) Fy(y), where Fx is the share of
// a Gaussian of standard deviation radius / 2 around the pixel's column that
// falls on the picture's width shifted by offsetX (Fy likewise for rows): about
// one half on an edge the offset leaves in place, fading to 2 % at radius
// pixels inwards, and nearly full over a band of the offset's width along the
// edges the offset moves away from (the top and left for positive offsets).
void innerShadow(QImage &rgb, int radius, int offsetX, int offsetY, QRgb color)
{
    if (!makeRgb888(rgb))
        return;
    const double sigma = shadowSigma(radius);
    const int dx = std::clamp(offsetX, -kMaxShadowOffset, kMaxShadowOffset);
    const int dy = std::clamp(offsetY, -kMaxShadowOffset, kMaxShadowOffset);
    const std::vector<float> across = gaussianCoverage(rgb.width(), dx, dx + rgb.width(), sigma);
    const std::vector<float> down = gaussianCoverage(rgb.height(), dy, dy + rgb.height(), sigma);
    // Spread over the samples of a row, so that the shading is one plain loop
    // over samples: the shadow's colour and 255 x Fx.
    const int samples = 3 * rgb.width();
    std::vector<quint16> shade(static_cast<size_t>(samples));
    std::vector<float> scaledAcross(static_cast<size_t>(samples));
    for (int k = 0; k < samples; ++k) {
        shade[size_t(k)] = quint16(k % 3 == 0 ? qRed(color) : k % 3 == 1 ? qGreen(color) : qBlue(color));
        scaledAcross[size_t(k)] = 255.0f * across[size_t(k / 3)];
    }

    // Far enough inside, Fx is exactly 1: there a row's opacity is the same
    // throughout, and mostly 0.
    const auto middleBegin = std::find(across.begin(), across.end(), 1.0f);
    const auto middleEnd = std::find_if(middleBegin, across.end(), [](float share) { return share != 1.0f; });
    const int middle[2] = {3 * int(middleBegin - across.begin()), 3 * int(middleEnd - across.begin())};

    uchar *bits = rgb.bits();
    const qsizetype bytesPerLine = rgb.bytesPerLine();
    forEachRow(rgb, [&](int y) {
        uchar *__restrict sample = bits + y * bytesPerLine;
        const float *__restrict acrossOf = scaledAcross.data();
        const quint16 *__restrict shadeOf = shade.data();
        const float rowCoverage = down[size_t(y)];
        const auto shadeSamples = [&](int begin, int end) {
            for (int k = begin; k < end; ++k) {
                // Where the shadow does not reach, opacity 0 gives the sample's own value.
                const quint16 opacity = quint16(std::max(int(255.0f - acrossOf[k] * rowCoverage + 0.5f), 0));
                sample[k] = uchar(quint16(sample[k] * (255 - opacity) + shadeOf[k] * opacity + 127) / 255);
            }
        };
        shadeSamples(0, middle[0]);
        if (int(255.0f - 255.0f * rowCoverage + 0.5f) > 0)
            shadeSamples(middle[0], middle[1]);
        shadeSamples(middle[1], samples);
    });
}

int softShadowEnlargement(int radius, int offsetX, int offsetY)
{
    const int width = std::clamp(radius, 0, kMaxShadowRadius);
    const int shift = std::max(std::abs(std::clamp(offsetX, -kMaxShadowOffset, kMaxShadowOffset)),
                               std::abs(std::clamp(offsetY, -kMaxShadowOffset, kMaxShadowOffset)));
    return std::max(2 * shift + 5 * width, 1);
}

// The shadow's opacity is Fx(x) Fy(y), the share of a Gaussian of standard
// deviation radius / 2 around the pixel that falls on the shifted picture:
// the picture's margin of at least trunc(5 x radius) / 2 pixels beyond any
// offset holds the shadow out to five standard deviations.
QImage softShadow(const QImage &rgb, int radius, int offsetX, int offsetY, QRgb color)
{
    QImage picture = rgb;
    if (!makeRgb888(picture))
        return {};
    const int enlargement = softShadowEnlargement(radius, offsetX, offsetY);
    const int margin = enlargement / 2;
    const double sigma = shadowSigma(radius);
    const int dx = std::clamp(offsetX, -kMaxShadowOffset, kMaxShadowOffset);
    const int dy = std::clamp(offsetY, -kMaxShadowOffset, kMaxShadowOffset);

    QImage canvas(picture.width() + enlargement, picture.height() + enlargement, QImage::Format_RGBA8888);
    if (canvas.isNull())
        return {};
    const std::vector<float> across =
        gaussianCoverage(canvas.width(), margin + dx, margin + dx + picture.width(), sigma);
    const std::vector<float> down =
        gaussianCoverage(canvas.height(), margin + dy, margin + dy + picture.height(), sigma);
    const std::array<uchar, 3> shade{uchar(qRed(color)), uchar(qGreen(color)), uchar(qBlue(color))};
    const QRect placed(margin, margin, picture.width(), picture.height());

    uchar *bits = canvas.bits();
    const qsizetype bytesPerLine = canvas.bytesPerLine();
    forEachRow(canvas, [&](int y) {
        uchar *row = bits + y * bytesPerLine;
        const auto paintShadow = [&](int from, int to) {
            for (int x = from; x < to; ++x) {
                uchar *pixel = row + 4 * x;
                std::memcpy(pixel, shade.data(), 3);
                pixel[3] = uchar(255.0f * across[size_t(x)] * down[size_t(y)] + 0.5f);
            }
        };
        if (y < placed.top() || y > placed.bottom()) {
            paintShadow(0, canvas.width());
            return;
        }
        paintShadow(0, placed.left());
        const uchar *source = picture.constScanLine(y - margin);
        uchar *pixel = row + 4 * placed.left();
        for (int x = 0; x < placed.width(); ++x, pixel += 4, source += 3) {
            pixel[0] = source[0], pixel[1] = source[1], pixel[2] = source[2];
            pixel[3] = 255;
        }
        paintShadow(placed.right() + 1, canvas.width());
    });
    return canvas;
}

QRgb blendColor(QRgb p, QRgb q, int c, int d)
{
    if (d <= 0)
        return p;
    c = std::clamp(c, 0, d);
    QRgb mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const qint64 pk = (p >> shift) & 0xff, qk = (q >> shift) & 0xff;
        mixed |= QRgb((pk * (d - c) + qk * c) / d) << shift;
    }
    return mixed;
}

void flattenOntoWhite(QImage &rgba)
{
    if (rgba.isNull())
        return;
    if (rgba.format() != QImage::Format_RGBA8888)
        rgba.convertTo(QImage::Format_RGBA8888);
    QImage flat(rgba.size(), QImage::Format_RGB888);
    if (flat.isNull() || rgba.format() != QImage::Format_RGBA8888)
        return;
    uchar *bits = flat.bits();
    const qsizetype bytesPerLine = flat.bytesPerLine();
    const int width = flat.width();
    forEachRow(flat, [&](int y) {
        const uchar *source = rgba.constScanLine(y);
        uchar *target = bits + y * bytesPerLine;
        for (int x = 0; x < width; ++x, source += 4, target += 3) {
            // For alpha 255 this gives the pixel's own value.
            const int alpha = source[3];
            for (int c = 0; c < 3; ++c)
                target[c] = uchar(((255 - alpha) * 255 + alpha * source[c]) / 255);
        }
    });
    rgba = std::move(flat);
}

} // namespace vorlinex
