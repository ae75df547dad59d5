// The picture operations on a full-HD frame, each the median of several runs
// on a fresh copy of the frame, and the whole production of one picture with
// every step on against the bare JPEG coder.
//
// The masked blur covers the whole picture; its cost at sigma 200 against
// sigma 5 shows that it does not grow with sigma. Its error is measured
// against a directly convolved Gaussian with the same edge rule.

#include "base/clock.h"
#include "bench_support.h"
#include "capture/capture_session.h"
#include "capture/picture_producer.h"
#include "image/image_ops.h"
#include "image/picture_file.h"
#include "image/region.h"
#include "image/selection_file.h"
#include "image/text_stamp.h"
#include "schedule/power_actions.h"
#include "settings/station_settings.h"
#include "sources/frame_source.h"
#include "support/gaussian_weights.h"
#include "support/recording_ports.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

using namespace vorlinex;

using namespace vorlinex::bench;

constexpr int kWarmUpRuns = 2;
constexpr int kMeasuredRuns = 9;
constexpr int kProductionRuns = 15;
constexpr double kLargeSigma = 200;
constexpr double kSmallSigma = 5;

double millisecondsOf(const std::function<void()> &run)
{
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Median milliseconds of `operation` on its own copy of the frame; the copy is not timed.
double medianMilliseconds(const QImage &frame, const std::function<void(QImage &)> &operation)
{
    std::vector<double> times;
    for (int run = 0; run < kWarmUpRuns + kMeasuredRuns; ++run) {
        QImage picture = frame.copy();
        const double ms = millisecondsOf([&] { operation(picture); });
        if (run >= kWarmUpRuns)
            times.push_back(ms);
    }
    return median(times);
}

// ---- Blur accuracy ------------------------------------------------------

struct BlurError {
    double largest = 0;
    double mean = 0;
};

// The masked blur over the whole frame against the exact Gaussian (weights
// exp(-k^2 / 2 sigma^2) for |k| <= ceil(4 sigma), edge pixels repeated
// outwards). A direct convolution of the whole frame at sigma 200 would take
// minutes, so the exact values are computed only down every 64th column, over
// the full height: the frame keeps its real size, and with it the edge rule
// and the reach of the large sigma, at a thirtieth of the cost.
BlurError blurErrorAgainstExactGaussian(const QImage &frame, double sigma)
{
    const int reach = int(std::ceil(4 * sigma));
    const std::vector<double> weights = vorlinex::test::gaussianWeights(sigma);

    Region whole(frame.size());
    whole.selectRect(frame.rect());
    QImage blurred = frame.copy();
    blurMasked(blurred, whole, sigma);

    const int w = frame.width(), h = frame.height();
    const auto sample = [](const QImage &picture, int x, int y, int c) { return picture.constScanLine(y)[3 * x + c]; };
    BlurError error;
    int count = 0;
    std::vector<double> rowBlurred(size_t(h) * 3);
    for (int x = 7; x < w; x += 64) {
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) {
                double value = 0;
                for (int k = -reach; k <= reach; ++k)
                    value += weights[size_t(k + reach)] * sample(frame, std::clamp(x + k, 0, w - 1), y, c);
                rowBlurred[size_t(y) * 3 + c] = value;
            }
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < 3; ++c) {
                double exact = 0;
                for (int k = -reach; k <= reach; ++k)
                    exact += weights[size_t(k + reach)] * rowBlurred[size_t(std::clamp(y + k, 0, h - 1)) * 3 + c];
                const double difference = std::abs(sample(blurred, x, y, c) - exact);
                error.largest = std::max(error.largest, difference);
                error.mean += difference;
                ++count;
            }
    }
    error.mean /= count;
    return error;
}

// ---- Whole production ---------------------------------------------------

class PreparedFrame final : public FrameSource {
public:
    explicit PreparedFrame(QImage frame) : frame_(std::move(frame)) {}
    QImage grabFrame(TranslatedText &) override { return frame_; }

private:
    QImage frame_;
};

// Every step on, as a demanding station would run.
StationSettings everythingOn(const QString &pictureFile)
{
    StationSettings settings;
    settings.source = SourceKind::WebPage;
    PictureSettings &p = settings.picture;
    p.pictureName = pictureFile;
    p.autoWhite = true;
    p.correctGamma = true;
    p.gammaFactor = 1.5;
    p.sharpen = true;
    p.sharpenStrength = 2;
    p.maskInUse = true;
    p.maskBlur = int(kLargeSigma);
    p.softFrame = true;
    p.softInner = true;
    p.softWidth = 10;
    p.jpegQuality = kJpegQuality;
    settings.text.on = true;
    settings.text.twoLines = true;
    settings.text.text = QStringLiteral("Wetterstation Nord");
    return settings;
}

// Two windows of the neighbours, together a quarter of the frame, far apart
// so that the blur's window spans nearly the whole frame.
Region privacyMasks()
{
    Region masks(QSize(kFrameWidth, kFrameHeight));
    masks.selectRect(QRect(160, 135, 640, 405));
    masks.addRect(QRect(1120, 540, 640, 405));
    featherMask(masks, 3);
    return masks;
}

// makePicture for the capture timer against tjCompress2 of the same frame,
// alternating so that other load on the machine falls on both alike. Returns
// false when the production failed.
bool reportProduction(const QImage &frame, const QTemporaryDir &folder)
{
    const QString pictureFile = folder.filePath(QStringLiteral("Vorlix.jpg"));
    StationSettings settings = everythingOn(pictureFile);
    FtpSettings ftp;
    PowerRequests power;
    // The windows around the session only record here: the benchmark times the picture work.
    vorlinex::test::RecordingPorts host;
    SystemClock clock;
    CaptureSession session(settings, ftp, power, host.ports(), clock);
    PictureProducer producer(settings, session, host.ports(), clock, folder.path() + QLatin1Char('/'));
    PreparedFrame source(frame);
    producer.setSource(SourceKind::WebPage, &source);
    if (auto failed = saveSelectionFile(privacyMasks(), producer.maskRegionFile())) {
        std::fprintf(stderr, "bench_image_ops: %s\n", qPrintable(failed->german));
        return false;
    }

    BareJpeg jpeg;
    bool jpegFailed = false;
    std::vector<double> productionTimes, jpegTimes;
    for (int run = 0; run < kWarmUpRuns + kProductionRuns; ++run) {
        QFile::remove(pictureFile);
        const double productionMs = millisecondsOf([&] { session.requestPictureNow(Sender::CaptureTimer); });
        const double jpegMs = millisecondsOf([&] { jpegFailed |= !jpeg.compress(frame); });
        if (!host.errors.empty() || jpegFailed || QFileInfo(pictureFile).size() == 0) {
            std::fprintf(stderr, "bench_image_ops: production failed: %s\n",
                         host.errors.empty() ? "no picture" : qPrintable(host.errors.front()));
            return false;
        }
        if (run >= kWarmUpRuns) {
            productionTimes.push_back(productionMs);
            jpegTimes.push_back(jpegMs);
        }
    }
    const double productionMs = median(productionTimes);
    const double jpegMs = median(jpegTimes);
    std::printf("picture_production_ms: %.2f\n", productionMs);
    std::printf("bare_turbojpeg_ms: %.2f\n", jpegMs);
    std::printf("picture_vs_jpeg: %.2f\n", productionMs / jpegMs);

    // The steps of the production, each timed on its own on the same frame and settings.
    const PictureSettings &p = settings.picture;
    std::printf("step_grab_crop_ms: %.2f\n", medianMilliseconds(frame, [&](QImage &picture) {
                    TranslatedText error;
                    picture = source.grabFrame(error).convertToFormat(QImage::Format_RGB888);
                }));
    // As the production does it: white balance, gamma and sharpening in one pass.
    std::printf("step_enhance_ms: %.2f\n", medianMilliseconds(frame, [&](QImage &picture) {
                    std::optional<ChannelTables> colours = whiteBalanceTables(picture);
                    if (const auto gamma = gammaTables(p.gammaFactor))
                        colours = colours ? chainTables(*colours, *gamma) : *gamma;
                    sharpen(picture, p.sharpenStrength, colours ? &*colours : nullptr);
                }));
    // As the production does it: the unchanged mask file is read once.
    SelectionFileCache maskFile;
    std::printf("step_masks_ms: %.2f\n", medianMilliseconds(frame, [&](QImage &picture) {
                    auto loaded = maskFile.load(producer.maskRegionFile());
                    if (Region *masks = std::get_if<Region>(&loaded)) {
                        masks->fitTo(picture.size());
                        blurMasked(picture, *masks, p.maskBlur);
                    }
                }));
    std::printf("step_frame_text_ms: %.2f\n", medianMilliseconds(frame, [&](QImage &picture) {
                    innerShadow(picture, p.softWidth, p.softOffsetX, p.softOffsetY, storedColorToRgb(p.softColor));
                    const int h = stampCharacterHeight(settings.text.size.toInt(), 96);
                    const QString when = stampDateTimeText(clock.now(), QLocale::system());
                    drawStampLines(picture, StampFont(), h,
                                   stampLayout(settings.text.text, when, picture.height(), h, false, true));
                }));
    std::printf("step_file_output_ms: %.2f\n", medianMilliseconds(frame, [&](QImage &picture) {
                    writePictureFile(picture, pictureFile, p.jpegQuality);
                }));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // The text stamp needs fonts, hence an application; no screen is needed.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // The application takes the user's locale; the figures keep their decimal point.
    std::setlocale(LC_NUMERIC, "C");

    const QImage frame = realisticFrame();
    Region wholePicture(frame.size());
    wholePicture.selectRect(frame.rect());

    const double blurSmall = medianMilliseconds(frame, [&](QImage &p) { blurMasked(p, wholePicture, kSmallSigma); });
    const double blurLarge = medianMilliseconds(frame, [&](QImage &p) { blurMasked(p, wholePicture, kLargeSigma); });
    std::printf("blur_sigma5_1080p_ms: %.2f\n", blurSmall);
    std::printf("blur_sigma200_1080p_ms: %.2f\n", blurLarge);
    std::printf("blur_sigma200_vs_sigma5: %.2f\n", blurLarge / blurSmall);

    BlurError worst;
    for (double sigma : {kSmallSigma, kLargeSigma}) {
        const BlurError error = blurErrorAgainstExactGaussian(frame, sigma);
        std::printf("blur_max_error_sigma%g: %.2f\n", sigma, error.largest);
        std::printf("blur_mean_error_sigma%g: %.3f\n", sigma, error.mean);
        worst.largest = std::max(worst.largest, error.largest);
        worst.mean = std::max(worst.mean, error.mean);
    }
    std::printf("blur_max_error: %.2f\n", worst.largest);
    std::printf("blur_mean_error: %.3f\n", worst.mean);

    std::printf("gamma_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { gammaCorrect(p, 1.5); }));
    std::printf("sharpen_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { sharpen(p, 2); }));
    std::printf("white_balance_1080p_ms: %.2f\n", medianMilliseconds(frame, [](QImage &p) { autoWhiteBalance(p); }));

    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "bench_image_ops: no temporary folder\n");
        return 1;
    }
    return reportProduction(frame, folder) ? 0 : 1;
}
