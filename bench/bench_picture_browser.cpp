// The picture browser on a folder of full-HD pictures: how long until the
// first screen of thumbnails is drawn, and what its thumbnail decoding costs
// against bare TurboJPEG scaled decodes of the same files on as many threads.
//
// The folders are made once under the build folder and kept, so that later
// runs start at once; their files are in the page cache after the first run.

#include "bench_support.h"
#include "gui/picture_browser.h"
#include "image/picture_file.h"
#include "image/picture_folder_model.h"
#include "image/thumbnail.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTimer>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <thread>
#include <unistd.h>

using namespace vorlinex;

namespace {

constexpr int kLargeFolder = 10000;
constexpr int kDecodeFolder = 1000;
constexpr int kRuns = 4;

QString pictureName(int i)
{
    return QStringLiteral("Vorlix_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

// The pictures of a station that saved one a minute; done once, marked complete at the end.
bool makeFolder(const QString &folder, int count, const QString &copyFrom = {})
{
    const QString complete = folder + QStringLiteral("/.complete");
    if (QFile::exists(complete))
        return true;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    QByteArray bytes;
    if (copyFrom.isEmpty()) {
        const QString first = folder + u'/' + pictureName(0);
        if (auto failed = writePictureFile(bench::realisticFrame(), first, bench::kJpegQuality)) {
            std::fprintf(stderr, "bench_picture_browser: %s\n", qPrintable(failed->german));
            return false;
        }
        QFile file(first);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        bytes = file.readAll();
    }
    const QDateTime start = QDateTime::currentDateTime().addSecs(-60LL * count);
    for (int i = 0; i < count; ++i) {
        const QString path = folder + u'/' + pictureName(i);
        if (!copyFrom.isEmpty()) {
            // The same files as the large folder, without their bytes twice on the disk.
            if (::link(qPrintable(copyFrom + u'/' + pictureName(i)), qPrintable(path)) != 0)
                return false;
            continue;
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()
            || !file.setFileTime(start.addSecs(60LL * i), QFileDevice::FileModificationTime))
            return false;
    }
    QFile mark(complete);
    return mark.open(QIODevice::WriteOnly);
}

// Waits in the event loop, which sleeps between events as the program's does:
// a spinning wait would take a core from the decoding workers.
bool waitFor(const std::function<bool()> &condition)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    poll.start();
    if (!condition())
        loop.exec();
    return condition();
}

struct FirstScreen {
    double drawnMs;   // from choosing the folder to the thumbnails of the first screen painted
    double blockedMs; // of that, the user-interface thread's own work before it answers input again
};

FirstScreen firstScreen(const QString &folder)
{
    QString setting;
    PictureBrowser window(setting);
    window.show();
    waitFor([&] { return window.isVisible(); });
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    setting = folder;
    window.reloadFolder();
    const double blockedMs = timer.nsecsElapsed() / 1e6;
    const bool drawn = waitFor([&] {
        const auto [first, last] = window.rowsInView();
        if (last < first)
            return false;
        for (int row = first; row <= last; ++row)
            if (window.model().state(row) != PictureFolderModel::Thumbnail::Ready)
                return false;
        return true;
    });
    window.controls().thumbnailList->viewport()->repaint();
    const double ms = timer.nsecsElapsed() / 1e6;
    return {drawn ? ms : -1, blockedMs};
}

double modelDecodeMs(const QString &folder, int threads)
{
    PictureFolderModel model(nullptr, threads);
    bool done = false;
    QObject::connect(&model, &PictureFolderModel::thumbnailsDone, [&] { done = true; });
    QElapsedTimer timer;
    timer.start();
    model.load(folder);
    if (!waitFor([&] { return done; }))
        return -1;
    const double ms = timer.nsecsElapsed() / 1e6;
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.state(row) != PictureFolderModel::Thumbnail::Ready)
            return -1;
    return model.rowCount() == kDecodeFolder ? ms : -1;
}

// Map the file, then tjDecompressHeader3 and tjDecompress2 at the browser's scale, nothing else.
double bareDecodeMs(const QStringList &paths, int threads)
{
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            tjhandle handle = tjInitDecompress();
            std::vector<unsigned char> pixels;
            for (int i = next++; i < paths.size(); i = next++) {
                QFile file(paths[i]);
                if (!file.open(QIODevice::ReadOnly)) {
                    failed = true;
                    continue;
                }
                // Mapped, as the browser reads them: the comparison is the decoding around the file.
                const unsigned long size = file.size();
                const unsigned char *data = file.map(0, file.size());
                int width = 0, height = 0, subsampling = 0, colorspace = 0;
                if (!data || tjDecompressHeader3(handle, data, size, &width, &height, &subsampling, &colorspace) != 0) {
                    failed = true;
                    continue;
                }
                const tjscalingfactor scale{
                    1, thumbnailScaleDenominator({width, height}, PictureFolderModel::kThumbnailSize)};
                const int w = TJSCALED(width, scale), h = TJSCALED(height, scale);
                pixels.resize(size_t(w) * h * 4);
                if (tjDecompress2(handle, data, size, pixels.data(), w, w * 4, h, TJPF_BGRX,
                                  TJFLAG_FASTDCT | TJFLAG_FASTUPSAMPLE)
                    != 0)
                    failed = true;
            }
            tjDestroy(handle);
        });
    for (auto &worker : workers)
        worker.join();
    return failed ? -1 : timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the locale
    const QString cache = QCoreApplication::applicationDirPath() + QStringLiteral("/../bench-cache");
    const QString large = cache + QStringLiteral("/browser-10000");
    const QString small = cache + QStringLiteral("/browser-1000");
    if (!makeFolder(large, kLargeFolder) || !makeFolder(small, kDecodeFolder, large)) {
        std::fprintf(stderr, "bench_picture_browser: cannot make the picture folders under %s\n", qPrintable(cache));
        return 1;
    }

    std::vector<double> firstScreenDrawn, reloadBlocked;
    for (int run = 0; run < kRuns; ++run) {
        const FirstScreen figures = firstScreen(large);
        firstScreenDrawn.push_back(figures.drawnMs);
        reloadBlocked.push_back(figures.blockedMs);
    }

    const int threads = PictureFolderModel().threadCount();
    QStringList paths;
    for (int i = 0; i < kDecodeFolder; ++i)
        paths << small + u'/' + pictureName(i);
    std::vector<double> browser, bare;
    // Taking turns at going first, so that neither always meets the other's leftovers.
    for (int run = 0; run < kRuns; ++run) {
        if (run % 2)
            browser.push_back(modelDecodeMs(small, threads));
        bare.push_back(bareDecodeMs(paths, threads));
        if (run % 2 == 0)
            browser.push_back(modelDecodeMs(small, threads));
    }
    for (const auto *figures : {&firstScreenDrawn, &browser, &bare})
        if (std::find(figures->begin(), figures->end(), -1.0) != figures->end()) {
            std::fprintf(stderr, "bench_picture_browser: a run failed\n");
            return 1;
        }

    std::printf("browser_first_screen_ms: %.1f\n", bench::median(firstScreenDrawn));
    std::printf("browser_reload_10000_blocking_ms: %.1f\n", bench::median(reloadBlocked));
    std::printf("browser_thumbs_1000_ms: %.1f\n", bench::median(browser));
    std::printf("bare_turbojpeg_thumbs_1000_ms: %.1f\n", bench::median(bare));
    std::printf("browser_thumbs_threads: %d\n", threads);
    std::printf("browser_thumbs_vs_turbojpeg: %.2f\n", bench::median(browser) / bench::median(bare));
    return 0;
}
