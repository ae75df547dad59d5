// The picture browser's folder: which files it lists and in what order, the
// thumbnails it decodes, and how a new load or a removal changes the work.

#include "image/picture_file.h"
#include "image/picture_folder_model.h"
#include "image/thumbnail.h"
#include "support/qt_printing.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace vorlinex;
using vorlinex::test::TempStation;
using vorlinex::test::waitUntil;

namespace {

// Red rises from left to right and never quite reaches 255, while green alternates in bands of 20
// rows. The red slope lets a test tell a scaled picture from a cropped one by looking at its
// edges.
QImage stripes(QSize size)
{
    QImage picture(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            picture.setPixelColor(x, y, QColor((x * 255) / size.width(), (y / 20 % 2) ? 220 : 30, 90));
    return picture;
}

QByteArray encoded(QSize size, const QString &suffix)
{
    // The scratch folder is needed only to run the real encoder. The file object is declared after
    // it and so is destroyed first, which closes the file before the folder goes away.
    TempStation scratch;
    const QString path = scratch.file(QStringLiteral("p.") + suffix);
    EXPECT_EQ(writePictureFile(stripes(size), path, 85), std::nullopt);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void setFileTime(const QString &path, const QDateTime &time)
{
    // ReadWrite opens the file without truncating it; WriteOnly alone would empty the picture
    // whose time is being set. A failed assertion leaves only this helper, and the calling test
    // goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << path.toStdString();
    ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
}

TEST(Thumbnail, PictureNamesAreTheReadableFormats)
{
    for (const char *name : {"a.jpg", "B.JPEG", "c.jpe", "d.png", "e.bmp", "f.ppm", "g.gif"})
        EXPECT_TRUE(isPictureFileName(QString::fromLatin1(name))) << name;
    // Only the last suffix decides, so a partial download such as .jpg.part is no picture although
    // it contains .jpg.
    for (const char *name : {"a.txt", "Vorlix", "log.ini", "clip.avi", ".jpg.part"})
        EXPECT_FALSE(isPictureFileName(QString::fromLatin1(name))) << name;
}

TEST(Thumbnail, JpegScaleIsTheSmallestThatCoversTheThumbnail)
{
    // The thumbnail box is 144 x 108, as the fitted sizes in the next test show. 640 x 480 divided
    // by 4 is 160 x 120 and still covers it, while 8 would give 80 x 60 and force enlarging. 100 x
    // 80 is already below the box and stays undivided.
    const QSize box = PictureFolderModel::kThumbnailSize;
    EXPECT_EQ(thumbnailScaleDenominator({1920, 1080}, box), 8);
    EXPECT_EQ(thumbnailScaleDenominator({640, 480}, box), 4);
    EXPECT_EQ(thumbnailScaleDenominator({320, 240}, box), 2);
    EXPECT_EQ(thumbnailScaleDenominator({100, 80}, box), 1);
}

TEST(Thumbnail, DecodesFittedOrSaysWhyNot)
{
    const QByteArray jpeg = encoded({1920, 1080}, QStringLiteral("jpg"));
    const struct Case {
        const char *name;
        QByteArray bytes;
        QSize size;         // of the thumbnail; empty: no thumbnail
        const char *reason; // in the message
    } cases[] = {
        {"wide.jpg", jpeg, {144, 81}, ""},
        {"tall.jpeg", encoded({480, 640}, QStringLiteral("jpg")), {81, 108}, ""},
        {"framed.png", encoded({300, 200}, QStringLiteral("png")), {144, 96}, ""},
        {"small.bmp", encoded({50, 40}, QStringLiteral("bmp")), {50, 40}, ""},
        {"empty.jpg", {}, {}, "die Datei ist leer"},
        {"cut.jpg", jpeg.left(jpeg.size() / 2), {}, "die Bilddaten sind unvollständig"},
        {"text.png", "Hallo, kein Bild", {}, "kein Bild in einem bekannten Format"},
    };
    TempStation folder;
    for (const Case &c : cases) {
        const QString path = folder.file(QString::fromLatin1(c.name));
        folder.write(QString::fromLatin1(c.name), c.bytes);
        QString error;
        const QImage thumbnail = decodeThumbnail(path, PictureFolderModel::kThumbnailSize, &error);
        // An expected empty size marks a failure case. The full read must then refuse the file
        // too, so that the two readers agree on what counts as a picture.
        if (c.size.isEmpty()) {
            EXPECT_TRUE(thumbnail.isNull()) << c.name;
            EXPECT_TRUE(error.contains(path)) << error.toStdString();
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
            EXPECT_FALSE(readWholePicture(path)) << c.name;
        } else {
            EXPECT_EQ(thumbnail.size(), c.size) << c.name;
            EXPECT_EQ(thumbnail.format(), QImage::Format_RGB32);
            // Scaled, not cut: the left edge is dark and the right edge bright in red.
            EXPECT_LT(thumbnail.pixelColor(1, c.size.height() / 2).red(), 60) << c.name;
            EXPECT_GT(thumbnail.pixelColor(c.size.width() - 2, c.size.height() / 2).red(), 190) << c.name;
            EXPECT_NE(readWholePicture(path), std::nullopt) << c.name;
        }
    }
    // The full read must not inherit the reduced JPEG scale used for thumbnails.
    EXPECT_EQ(readWholePicture(folder.file(QStringLiteral("wide.jpg")))->size(), QSize(1920, 1080));
}

class PictureFolderTest : public ::testing::Test {
protected:
    void writeJpeg(const QString &name, const QDateTime &time)
    {
        // The picture is encoded once and its bytes are reused by all later calls, which keeps the
        // tests with 60 and 300 files affordable. The time is set after writing, because writing
        // would reset it.
        static const QByteArray bytes = encoded({1920, 1080}, QStringLiteral("jpg"));
        folder.write(name, bytes);
        setFileTime(folder.file(name), time);
    }
    QStringList names(const PictureFolderModel &model) const
    {
        QStringList list;
        for (int row = 0; row < model.rowCount(); ++row)
            list << QFileInfo(model.path(row)).fileName();
        return list;
    }
    // Failed thumbnails count as finished as well, so this says only that no work is left, not
    // that it all succeeded.
    static bool allDone(const PictureFolderModel &model) { return model.pendingCount() == 0; }

    TempStation folder;
    // A fixed local time makes both the sort order and the formatted date texts predictable.
    const QDateTime noon{QDate(2026, 3, 14), QTime(12, 0, 5)};
};

TEST_F(PictureFolderTest, ListsPicturesNewestFirstWithTheirThumbnails)
{
    writeJpeg(QStringLiteral("old.jpg"), noon.addDays(-400));
    writeJpeg(QStringLiteral("new.jpg"), noon);
    writeJpeg(QStringLiteral("mid.JPG"), noon.addSecs(-1));
    folder.write(QStringLiteral("notes.txt"), "no picture");
    folder.write(QStringLiteral("broken.jpg"), "\xFF\xD8\xFF but nothing more");
    setFileTime(folder.file(QStringLiteral("broken.jpg")), noon.addDays(-1));

    PictureFolderModel model;
    int done = 0;
    QObject::connect(&model, &PictureFolderModel::thumbnailsDone, [&] { ++done; });
    model.load(folder.path());
    // The list is complete as soon as load returns; only the thumbnails arrive later. The text
    // file is left out, but the broken JPEG is listed, since the name decides and nothing has been
    // decoded yet.
    EXPECT_EQ(names(model),
              (QStringList{QStringLiteral("new.jpg"), QStringLiteral("mid.JPG"), QStringLiteral("broken.jpg"),
                           QStringLiteral("old.jpg")}));
    EXPECT_EQ(model.dateText(0), QStringLiteral("14.03.26 12:00:05"));
    // 400 days before 14 March 2026 is 365 days back to 14 March 2025 and another 35 back to 7
    // February.
    EXPECT_EQ(model.dateText(3), QStringLiteral("07.02.25 12:00:05"));
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), QStringLiteral("14.03.26 12:00:04"));

    ASSERT_TRUE(waitUntil([&] { return done > 0; }, 10000));
    for (int row : {0, 1, 3}) {
        EXPECT_EQ(model.state(row), PictureFolderModel::Thumbnail::Ready) << row << model.error(row).toStdString();
        EXPECT_EQ(model.thumbnail(row).size(), QSize(144, 81));
    }
    EXPECT_EQ(model.state(2), PictureFolderModel::Thumbnail::Failed);
    // A failed row shows the placeholder instead of an empty picture, and its neighbours are
    // unaffected.
    EXPECT_EQ(model.thumbnail(2), PictureFolderModel::placeholder());
    EXPECT_TRUE(model.error(2).contains(QStringLiteral("broken.jpg")));

    // Loaded again, the session already has every thumbnail.
    done = 0;
    model.load(folder.path());
    // With nothing left to decode, the signal comes from within load itself, so no waiting is
    // needed. The broken picture is not tried again either, or the pending count would not be 0.
    EXPECT_EQ(done, 1);
    EXPECT_EQ(model.pendingCount(), 0);

    // A picture changed since is decoded again.
    writeJpeg(QStringLiteral("old.jpg"), noon.addDays(1));
    // The bytes written are the same as before, so only the new modification time can tell the
    // model that its kept thumbnail is outdated. The same time also moves the picture to the top.
    model.load(folder.path());
    EXPECT_EQ(names(model).first(), QStringLiteral("old.jpg"));
    EXPECT_EQ(model.state(0), PictureFolderModel::Thumbnail::Pending);
    EXPECT_TRUE(waitUntil([&] { return model.state(0) == PictureFolderModel::Thumbnail::Ready; }, 10000));
}

TEST_F(PictureFolderTest, EmptyOrMissingFolderListsNothing)
{
    PictureFolderModel model;
    int done = 0;
    QObject::connect(&model, &PictureFolderModel::thumbnailsDone, [&] { ++done; });
    for (const QString &path : {folder.path(), folder.file(QStringLiteral("missing")), QString()}) {
        model.load(path);
        EXPECT_EQ(model.rowCount(), 0);
    }
    // One signal per load, even for an empty list: whoever waits for it would otherwise wait
    // forever.
    EXPECT_EQ(done, 3);
}

TEST_F(PictureFolderTest, RowsInViewAreDecodedFirst)
{
    // Each file is one second older than the one before, so row numbers equal file numbers.
    for (int i = 0; i < 60; ++i)
        writeJpeg(QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0')), noon.addSecs(-i));
    PictureFolderModel model(nullptr, 1);
    QList<int> order;
    // Each finished row is recorded in the order it is announced. The connection must exist before
    // load so that no change is missed.
    QObject::connect(&model, &QAbstractItemModel::dataChanged, [&](const QModelIndex &from) { order << from.row(); });
    model.load(folder.path());
    model.prioritize(40, 44);
    ASSERT_TRUE(waitUntil([&] { return allDone(model); }, 20000));
    // The pending count and the notifications are waited for separately, so the order is examined
    // only once all 60 rows have been reported.
    ASSERT_TRUE(waitUntil([&] { return order.size() == 60; }, 5000));
    // The five rows in view must come first, but their order among themselves is left open.
    const QList<int> first = order.mid(0, 5);
    for (int row = 40; row <= 44; ++row)
        EXPECT_TRUE(first.contains(row)) << row;
}

TEST_F(PictureFolderTest, ALoadWhileDecodingDropsTheOldWork)
{
    for (int i = 0; i < 300; ++i)
        writeJpeg(QStringLiteral("many%1.jpg").arg(i), noon.addSecs(-i));
    TempStation other;
    other.write(QStringLiteral("one.png"), encoded({64, 48}, QStringLiteral("png")));

    PictureFolderModel model(nullptr, 2);
    model.load(folder.path());
    // The second load follows at once, while nearly all of the 300 pictures are still waiting.
    model.load(other.path());
    ASSERT_TRUE(waitUntil([&] { return allDone(model); }, 10000));
    EXPECT_EQ(model.state(0), PictureFolderModel::Thumbnail::Ready);
    // Time enough to decode all 300 if the old work had gone on.
    waitUntil([] { return false; }, 1500);
    model.load(folder.path());
    // Thumbnails finished earlier are kept for the session and would not be pending now. More than
    // 280 pending out of 300 means that at most 19 were decoded before the old work stopped; a few
    // are allowed for those already under way.
    EXPECT_GT(model.pendingCount(), 280);
}

TEST_F(PictureFolderTest, RemovedRowsLeaveTheListAndTheWork)
{
    for (int i = 0; i < 4; ++i)
        writeJpeg(QStringLiteral("r%1.jpg").arg(i), noon.addSecs(-i));
    PictureFolderModel model(nullptr, 1);
    int done = 0;
    QObject::connect(&model, &PictureFolderModel::thumbnailsDone, [&] { ++done; });
    model.load(folder.path());
    // The rows are unsorted and one is repeated, and all refer to the list as it stood before the
    // call. Removing them one by one without care would shift row 3 after row 1 was gone, or take
    // out an extra row for the duplicate.
    model.removeEntries({3, 1, 3});
    EXPECT_EQ(names(model), (QStringList{QStringLiteral("r0.jpg"), QStringLiteral("r2.jpg")}));
    // The done signal must still come although two of the four queued pictures were withdrawn.
    ASSERT_TRUE(waitUntil([&] { return done > 0; }, 10000));
    EXPECT_EQ(model.state(0), PictureFolderModel::Thumbnail::Ready);
    EXPECT_EQ(model.state(1), PictureFolderModel::Thumbnail::Ready);
    // The files are the caller's.
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("r1.jpg"))));
}

} // namespace
