// The picture browser on a real X server: its list of the picture folder
// newest first, the reload on activation, deleting, undecodable files and
// printing to a PDF file.

#include "gui/picture_browser.h"
#include "gui/zoom_view.h"
#include "image/picture_file.h"
#include "image/picture_folder_model.h"
#include "support/qt_printing.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace vorlinex;
using vorlinex::test::TempStation;
using vorlinex::test::waitUntil;

namespace {

// Root passes any write protection through CAP_DAC_OVERRIDE. Without it in
// this thread's effective set (the one that deletes), a write-protected
// folder holds for root as it does for every user.
class WithoutPermissionOverride {
public:
    // Does nothing for an ordinary user, whom the folder's permissions bind anyway; active_ then
    // stays false and the destructor leaves the capabilities alone.
    WithoutPermissionOverride()
    {
        if (geteuid() != 0)
            return;
        // The process id in the header is 0, which means the calling thread. The raw system call
        // changes that thread alone, so the object has to live in the thread that deletes.
        EXPECT_EQ(syscall(SYS_capget, &header_, saved_), 0);
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        // Both capabilities have numbers below 32 and so lie in the first of the two words: with
        // bits 1 and 3 the mask is binary 1010, and effective bits 1111 become 0101. The permitted
        // set stays as it was, which is what allows the destructor to raise the bits again.
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_FOWNER));
        EXPECT_EQ(syscall(SYS_capset, &header_, reduced), 0);
        active_ = true;
    }
    // Puts back the sets read in the constructor, so the capabilities are missing just for the
    // life of the object.
    ~WithoutPermissionOverride()
    {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    // A copy would restore the capabilities a second time, at the end of its own life, so copying
    // is ruled out.
    WithoutPermissionOverride(const WithoutPermissionOverride &) = delete;
    WithoutPermissionOverride &operator=(const WithoutPermissionOverride &) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 of the interface transfers two structures of 32 bits per set, so the kernel reads
    // and writes both elements.
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// GoogleTest builds a new fixture for each test, so folder, questions and answer start fresh.
// Tests write their pictures first and call openWindow() afterwards.
class PictureBrowserTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that stops early can leave the folder write-protected. TearDown() runs before the
        // members are destroyed, so the folder is writable again by then.
        QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString writePicture(const QString &name, const QDateTime &time, QColor color = Qt::darkCyan)
    {
        QImage picture(320, 240, QImage::Format_RGB888);
        picture.fill(color);
        const QString path = folder.file(name);
        // An empty result means that no error occurred. EXPECT is used because ASSERT needs a
        // function returning void, and this one returns the path.
        EXPECT_EQ(writePictureFile(picture, path, 90), std::nullopt);
        // Comes after the writing, which would itself set the modification time to now.
        setTime(path, time);
        return path;
    }
    static void setTime(const QString &path, const QDateTime &time)
    {
        QFile file(path);
        // ReadWrite keeps the content, where WriteOnly would empty the file; setFileTime() needs
        // the file to be open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    // Shown and active, so it has read the folder, with the thumbnails made.
    void openWindow()
    {
        window = std::make_unique<PictureBrowser>(folderSetting);
        // Takes the place of the question box: the text is recorded and the member answer is
        // returned. It is read at the time of the call, so a test may still change it after
        // opening the window.
        window->setQuestion([this](const QString &text) {
            questions << text;
            return answer;
        });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        waitForThumbnails();
    }
    void waitForThumbnails()
    {
        // waitUntil() gives up after 10 seconds, and a thumbnail still pending then fails the
        // test.
        ASSERT_TRUE(waitUntil([this] { return model().pendingCount() == 0; }, 10000));
    }
    PictureFolderModel &model() { return window->model(); }
    const PictureBrowser::Controls &ui() const { return window->controls(); }
    // The file names in row order, so that one comparison checks both content and sorting.
    QStringList names()
    {
        QStringList list;
        for (int row = 0; row < model().rowCount(); ++row)
            list << QFileInfo(model().path(row)).fileName();
        return list;
    }
    // Needs at least one row, because the first one becomes the current row. select({1, 2})
    // selects rows 1 and 2 and makes row 1 current.
    void select(const QList<int> &rows)
    {
        auto *selection = ui().thumbnailList->selectionModel();
        selection->clearSelection();
        for (int row : rows)
            selection->select(model().index(row), QItemSelectionModel::Select);
        // NoUpdate moves the current row without touching the selection that was just built.
        selection->setCurrentIndex(model().index(rows.first()), QItemSelectionModel::NoUpdate);
    }

    // The order of these members matters: folderSetting is initialized from folder, and both are
    // destroyed after the window that was opened on them.
    TempStation folder;
    QString folderSetting = folder.path();
    // A fixed time that the tests count back from, so that sorting and displayed dates do not
    // depend on when they run.
    const QDateTime noon{QDate(2026, 7, 1), QTime(12, 30, 15)};
    std::unique_ptr<PictureBrowser> window;
    QStringList questions;
    bool answer = true;
};

TEST_F(PictureBrowserTest, ListsNewestFirstWithDatesAndShowsTheChosenPicture)
{
    // Written in the order b, c, a, while c, a, b is expected. Neither the names nor the order of
    // writing would give that result, so it has to come from the file times.
    writePicture(QStringLiteral("b.jpg"), noon.addDays(-2));
    const QString newest = writePicture(QStringLiteral("c.png"), noon, Qt::darkRed);
    writePicture(QStringLiteral("a.jpg"), noon.addSecs(-61));
    openWindow();

    EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    const QPoint offCentre = window->frameGeometry().center() - window->screen()->availableGeometry().center();
    // The frame includes the title bar and borders. Odd sizes can shift the centre by a pixel in
    // each direction, hence the tolerance of 2.
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
    QStringList items;
    for (const QAction *action : ui().fileMenu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(ui().fileMenu->title(), QStringLiteral("&File"));
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("&Verzeichnis"), QStringLiteral("&Print..."), QStringLiteral("&Löschen"),
                           QStringLiteral("-"), QStringLiteral("&Exit")}));

    EXPECT_EQ(names(), (QStringList{QStringLiteral("c.png"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    // 61 seconds before 12:30:15 is 12:29:14, so minute and second both change; two days before 1
    // July is 29 June, which crosses the month.
    QStringList dates;
    for (int row = 0; row < 3; ++row)
        dates << model().index(row).data().toString();
    EXPECT_EQ(dates,
              (QStringList{QStringLiteral("01.07.26 12:30:15"), QStringLiteral("01.07.26 12:29:14"),
                           QStringLiteral("29.06.26 12:30:15")}));
    // 320 x 240 scaled by 0.45 gives 144 x 108, so the proportions are kept.
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(model().thumbnail(row).size(), QSize(144, 108)) << row;

    // The newest is shown at once; a click on another shows that one.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture Preview -> ") + newest);
    ASSERT_TRUE(ui().zoomView->hasPicture());
    // visualRect() is in the coordinates of the viewport, so the click has to go to the viewport
    // and not to the list itself.
    const QRect third = ui().thumbnailList->visualRect(model().index(2));
    QTest::mouseClick(ui().thumbnailList->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture Preview -> ") + folder.file(QStringLiteral("b.jpg")));

    // Left click zooms in, right click out.
    auto *view = ui().zoomView->viewport();
    // One click in and two out: the first right click takes back the step in, and the second has
    // to go below the starting zoom.
    const double start = ui().zoomView->zoom();
    QTest::mouseClick(view, Qt::LeftButton, {}, view->rect().center());
    EXPECT_GT(ui().zoomView->zoom(), start);
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    QTest::mouseClick(view, Qt::RightButton, {}, view->rect().center());
    EXPECT_LT(ui().zoomView->zoom(), start);

    // A cancelled folder dialog keeps folder and list; a chosen folder is read at once.
    TempStation other;
    QString answerFolder;
    // answerFolder is captured by reference, so the same function cancels on the first call and
    // chooses a folder on the second. Both times it has to be offered the folder set so far.
    window->setFolderDialog([&](const QString &start) {
        EXPECT_EQ(start, folderSetting);
        return answerFolder;
    });
    ui().chooseFolderAction->trigger();
    EXPECT_EQ(folderSetting, folder.path());
    EXPECT_EQ(model().rowCount(), 3);
    answerFolder = other.path();
    ui().chooseFolderAction->trigger();
    // The browser writes the choice back into the variable it was constructed with. The new folder
    // holds no pictures, so the list and the view have to become empty.
    EXPECT_EQ(folderSetting, other.path());
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(ui().zoomView->hasPicture());
}

TEST_F(PictureBrowserTest, ActivationReadsTheFolderAgain)
{
    writePicture(QStringLiteral("first.jpg"), noon.addSecs(-3600));
    openWindow();
    ASSERT_EQ(names(), QStringList{QStringLiteral("first.jpg")});

    // Another window takes the activation first, since activating a window that is already active
    // would change nothing.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    const QString written = writePicture(QStringLiteral("meanwhile.jpg"), noon);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));

    // Compared without further waiting, so the list has to be up to date once the window is
    // active. The title shows that the newer picture has also replaced the one displayed before.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("meanwhile.jpg"), QStringLiteral("first.jpg")}));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture Preview -> ") + written);
}

TEST_F(PictureBrowserTest, DeletesTheSelectedPicturesAfterAsking)
{
    const struct Case {
        const char *name;
        bool answer;
        bool protectedFolder;
        // Kept apart from onDisk because the two differ in the write-protected case: p1 and p2
        // leave the list but stay in the folder.
        QStringList listed; // after the delete
        QStringList onDisk; // of the two selected
    } cases[] = {
        {"no", false, false, {"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}, {"p1.jpg", "p2.jpg"}},
        {"yes", true, false, {"p0.jpg", "p3.jpg"}, {}},
        // Skipped without a word; the entries still leave the list.
        {"write-protected", true, true, {"p0.jpg", "p3.jpg"}, {"p1.jpg", "p2.jpg"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each picture is one second older than the one before, so p0 to p3 stand in rows 0 to 3,
        // and selecting rows 1 and 2 means p1 and p2.
        for (int i = 0; i < 4; ++i)
            writePicture(QStringLiteral("p%1.jpg").arg(i), noon.addSecs(-i));
        openWindow();
        select({1, 2});
        answer = c.answer;
        questions.clear();
        if (c.protectedFolder) {
            // Deleting a file needs write permission on its folder, not on the file. Read and
            // execute permission stay, so the folder can still be listed.
            ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
            // Lives until the end of this block, so the deleting has to happen before trigger()
            // returns.
            const WithoutPermissionOverride asAnyUser;
            ui().deleteAction->trigger();
        } else {
            ui().deleteAction->trigger();
        }
        // Exactly one question for two selected pictures, in the refused case too.
        EXPECT_EQ(questions, QStringList{QStringLiteral("Alle selektierten Bilder löschen ?")});
        EXPECT_EQ(names(), c.listed);
        QStringList onDisk;
        for (const char *name : {"p1.jpg", "p2.jpg"})
            if (QFile::exists(folder.file(QString::fromLatin1(name))))
                onDisk << QString::fromLatin1(name);
        EXPECT_EQ(onDisk, c.onDisk);
        // The picture now selected is the one shown.
        const QModelIndex current = ui().thumbnailList->currentIndex();
        ASSERT_TRUE(current.isValid());
        EXPECT_EQ(window->windowTitle(), QStringLiteral("Picture Preview -> ") + model().path(current.row()));

        // The window goes before the files do, and the next case opens a new one. The permissions
        // have to be restored before the removal, which would fail in a protected folder.
        window.reset();
        ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        for (int i = 0; i < 4; ++i)
            QFile::remove(folder.file(QStringLiteral("p%1.jpg").arg(i)));
    }
}

TEST_F(PictureBrowserTest, AnUndecodableFileGetsThePlaceholderAndAText)
{
    writePicture(QStringLiteral("good.jpg"), noon.addDays(-1));
    folder.write(QStringLiteral("empty.jpg"), {});
    folder.write(QStringLiteral("text.png"), "kein Bild");
    QFile good(folder.file(QStringLiteral("good.jpg")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    // The first 400 bytes of a valid JPEG: the file begins as a real picture but breaks off,
    // unlike the empty file and the text file.
    folder.write(QStringLiteral("cut.jpg"), good.readAll().left(400));
    // The times are set after all the writing and put the three broken files in rows 0 to 2, ahead
    // of good.jpg, which is a day older.
    setTime(folder.file(QStringLiteral("empty.jpg")), noon);
    setTime(folder.file(QStringLiteral("text.png")), noon.addSecs(-1));
    setTime(folder.file(QStringLiteral("cut.jpg")), noon.addSecs(-2));
    openWindow();

    ASSERT_EQ(names(),
              (QStringList{QStringLiteral("empty.jpg"), QStringLiteral("text.png"), QStringLiteral("cut.jpg"),
                           QStringLiteral("good.jpg")}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model().thumbnail(row), PictureFolderModel::placeholder()) << row;
        ui().thumbnailList->setCurrentIndex(model().index(row));
        EXPECT_FALSE(ui().zoomView->hasPicture());
        // Just the beginning is compared, since the reason after the colon depends on the file.
        EXPECT_TRUE(ui().zoomView->message().startsWith(
            QStringLiteral("Bild \"%1\" konnte nicht gelesen werden: ").arg(model().path(row))))
            << ui().zoomView->message().toStdString();
    }
    // The counter-check: a file that can be read gets its own thumbnail, and choosing it brings a
    // picture back after three failures.
    EXPECT_NE(model().thumbnail(3), PictureFolderModel::placeholder());
    ui().thumbnailList->setCurrentIndex(model().index(3));
    EXPECT_TRUE(ui().zoomView->hasPicture());
}

TEST_F(PictureBrowserTest, PrintsOnePicturePerPageToAPdfFile)
{
    for (int i = 0; i < 3; ++i)
        writePicture(QStringLiteral("print%1.jpg").arg(i), noon.addSecs(-i));
    openWindow();

    // The print preview itself, on a machine without printers: one page per picture.
    int previewPages = -1;
    QTimer poll;
    poll.setInterval(50);
    // The preview dialog runs its own event loop inside trigger(), so a timer has to inspect and
    // close it. Until the preview has counted its pages, the function returns and tries again 50
    // ms later.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        const auto *preview = dialog ? dialog->findChild<QPrintPreviewWidget *>() : nullptr;
        if (preview && preview->pageCount() > 0) {
            previewPages = preview->pageCount();
            dialog->reject();
        }
    });
    poll.start();
    // If the preview never gets ready, this closes the dialog after 10 seconds. The test then
    // fails with previewPages still at -1 instead of hanging.
    QTimer::singleShot(10000, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    ui().printAction->trigger();
    poll.stop();
    EXPECT_EQ(previewPages, 3);

    const QString pdf = folder.file(QStringLiteral("out/pictures.pdf"));
    QString jobName;
    QString offeredFile;
    // Replaces the preview dialog for the second print. The function gets the prepared printer and
    // the callback that draws the pages.
    window->setPrintPreview([&](QPrinter &printer, const std::function<void(QPrinter *)> &paint) {
        jobName = printer.docName();
        // The file the print dialog offers to print to.
        QPrintDialog dialog(&printer);
        // The dialog is built but not run; its file name field is read directly. If there is no
        // such field, offeredFile stays empty and the check of its ending fails.
        if (const auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("filename")))
            offeredFile = field->text();
        // Set after the offered name was read and before paint(), because the output of a printer
        // cannot be changed once drawing has begun.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        paint(&printer);
    });
    // The subfolder does not exist yet, and opening a file for writing does not create it.
    QDir().mkpath(QFileInfo(pdf).path());
    ui().printAction->trigger();

    // The print job is named after the window title, and so after the picture shown.
    EXPECT_EQ(jobName, window->windowTitle());
    EXPECT_TRUE(offeredFile.endsWith(QStringLiteral(".pdf"))) << offeredFile.toStdString();
    EXPECT_TRUE(QFileInfo(offeredFile).absoluteDir().exists())
        << "a file that can be written: " << offeredFile.toStdString();
    EXPECT_TRUE(offeredFile.startsWith(QDir::homePath())) << offeredFile.toStdString();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The page tree's count, and as many page objects.
    const auto count =
        QRegularExpression(QStringLiteral("/Type\\s*/Pages\\b[^>]*/Count\\s+(\\d+)")).match(QString::fromLatin1(bytes));
    // Checked before captured(1) is used, which would be empty without a match.
    ASSERT_TRUE(count.hasMatch());
    EXPECT_EQ(count.captured(1).toInt(), 3);
    // The pattern leaves out /Pages, so the page tree itself is not counted. Latin-1 maps each
    // byte to one character, so binary parts of the file do not disturb the search.
    EXPECT_EQ(QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page\\b(?!s)"))), 3);
}

} // namespace
