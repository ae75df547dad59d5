// What the main window shows beside the pictures: status panels that keep
// their whole text, the style menu, and the pictures on its buttons and
// windows.

#include "gui/capture_toolbar.h"
#include "gui/eliding_label.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/picture_browser.h"
#include "gui/settings_dialog.h"
#include "gui/text_toolbar.h"
#include "settings/taskbar_layout.h"
#include "support/qt_printing.h"
#include "support/running_station_test.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

// Shared by the label and status panel tests. A replacement has to be too wide for a panel of 200
// pixels and still fit in 2000, because the cases below expect both outcomes from the same text.
const QString kLongText = QStringLiteral("Bereich selektieren der als Maske das Bild verdecken soll, mehrfache "
                                         "Selektionen mit gedrückter Strg-Taste, fertig mit Doppelklick");

TEST(ElidingLabel, ShowsWhatFitsEndingInAnEllipsisAndKeepsTheWholeText)
{
    struct Case {
        const char *what;
        QString text;
        int width;
        // True where an ellipsis is expected; otherwise the label has to show the text unchanged.
        bool cut;
    };
    const Case cases[] = {
        {"a short text", QStringLiteral("FTP OK"), 200, false},
        {"a long text in a narrow panel", kLongText, 200, true},
        {"the same text with room enough", kLongText, 2000, false},
        {"an empty text", QString(), 50, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The label is not shown, and Qt delivers no resize event to a hidden widget. The cut
        // therefore has to come from setFullText() itself, which needs the width set on the line
        // before it.
        ElidingLabel label;
        label.resize(c.width, 20);
        label.setFullText(c.text);

        EXPECT_EQ(label.fullText(), c.text);
        EXPECT_EQ(label.toolTip(), c.text);
        // Measured with the label's own font, so the check holds whatever font the machine has. An
        // empty text measures 0 and passes as well.
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
        if (c.cut) {
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
            // The ellipsis is one QChar, so chopped(1) takes off exactly that. What is left has to
            // be the beginning of the full text, which rules out a cut in the middle or at the
            // front.
            EXPECT_TRUE(c.text.startsWith(label.text().chopped(1)));
        } else {
            EXPECT_EQ(label.text(), c.text);
        }
    }
}

TEST(ElidingLabel, ATextCutInANarrowPanelComesBackWholeWhenThePanelWidens)
{
    ElidingLabel label;
    label.resize(150, 20);
    // Shown this time, so that the later calls of resize() deliver their resize events at once.
    label.show();
    label.setFullText(kLongText);
    // Without a cut at 150 pixels the comparison after widening would prove nothing, so the test
    // stops here.
    ASSERT_NE(label.text(), kLongText);
    label.resize(2000, 20);
    EXPECT_EQ(label.text(), kLongText);
    // Narrowing a second time shows that the label goes on reacting to its width after it has
    // shown the whole text.
    label.resize(150, 20);
    EXPECT_NE(label.text(), kLongText);
}

class MainWindowLookTest : public RunningStationTest {
protected:
    // Hides the base fixture's function of the same name, hence the qualified call at the end. The
    // given settings are appended behind the [Program] section: text that begins with its own
    // section header opens a new section, while bare keys would land in [Program].
    void startStation(const QByteArray &settings = {})
    {
        // Written before the base fixture starts the station, so that the start finds these
        // values.
        station.write(QStringLiteral("vorlinex.ini"),
                      "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nHide=0\r\n" + settings);
        RunningStationTest::startStation();
    }
};

TEST_F(MainWindowLookTest, AStatusPanelTooNarrowForItsTextElidesItAndKeepsItWhole)
{
    // A failed ASSERT inside a helper returns from the helper alone. This wrapper also ends the
    // test, before window is used.
    ASSERT_NO_FATAL_FAILURE(startStation());
    // Takes the window out of a maximized or minimized state, so that the size on the next line
    // applies.
    window->showNormal();
    window->resize(700, 500);
    for (const StatusPanel panel : {StatusPanel::Activity, StatusPanel::Count, StatusPanel::Source}) {
        SCOPED_TRACE(static_cast<int>(panel));
        // The text is set on the station's status object rather than on the label, so the way from
        // there into the window is tested too. The events are processed before any text or
        // geometry is read.
        running->status.setText(panel, kLongText);
        QCoreApplication::processEvents();
        // The enumerator's value is the index into statusPanels; at() throws if a panel has no
        // label there.
        const ElidingLabel *label = window->controls().statusPanels.at(static_cast<std::size_t>(panel));

        EXPECT_EQ(window->statusText(panel), kLongText);
        EXPECT_EQ(label->toolTip(), kLongText);
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), window->statusBar()->width()) << "the panel stays inside the window";
        // Emptied again, so that the next panel is measured without this long text beside it.
        running->status.setText(panel, QString());
    }
}

TEST_F(MainWindowLookTest, TheReadOutsShowTheirWidestValueWhole)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    struct ReadOut {
        const char *what;
        QLineEdit *field;
        QString widest;
    };
    const ReadOut readOuts[] = {
        {"change", captureBar().changePercentField, QStringLiteral("100,0%")},
        {"clip seconds", captureBar().clipSecondsField, QStringLiteral("9000s")},
        {"seconds left", captureBar().recordSecondsLeftField, QStringLiteral("600")},
    };
    for (const ReadOut &r : readOuts) {
        SCOPED_TRACE(r.what);
        r.field->setText(r.widest);
        // setText() leaves the cursor at the end of the text, so its x position tells how much is
        // visible. For example, a text 60 pixels wide in a field showing 40 leaves the cursor near
        // 40, which is less than 60, and the check fails.
        QCoreApplication::processEvents();
        // A text too wide for its field is scrolled until its end shows: its start is then cut off.
        EXPECT_GE(r.field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x(),
                  r.field->fontMetrics().horizontalAdvance(r.widest))
            << "the start of \"" << r.widest.toStdString() << "\" is scrolled out of the field";
    }
    // The tips are read after the fields were filled, so a new value must not have replaced them.
    EXPECT_EQ(captureBar().changePercentField->toolTip(),
              QStringLiteral("akt. Bildänderungen in %\nim Motionsections Bereich"));
    EXPECT_EQ(captureBar().clipSecondsField->toolTip(), QStringLiteral("akt. Videolänge in sec."));
    EXPECT_EQ(captureBar().recordSecondsLeftField->toolTip(),
              QStringLiteral("noch Videoaufnahmezeit nach\npositiven Motioncheck in sec."));
}

// The entries of the style menu that are checked, by their text.
QStringList checkedStyles(const MainWindow &window)
{
    // Returns a list instead of the first match, so that comparing it with a single name also
    // proves that no second entry is checked.
    QStringList checked;
    for (const QAction *entry : window.controls().webToolbar->controls().styleButton->menu()->actions())
        if (entry->isCheckable() && entry->isChecked())
            checked << entry->text();
    return checked;
}

TEST_F(MainWindowLookTest, TheStyleMenuMarksTheStyleInUseFromTheSettingsFileAndAfterAChoice)
{
    // The mark has to be right from the start alone, before any entry was triggered.
    ASSERT_NO_FATAL_FAILURE(startStation("[FormStyle]\r\nWert=9\r\n"));
    EXPECT_EQ(checkedStyles(*window), QStringList{QStringLiteral("Terminal")});

    const QToolButton *menuButton = webBar().styleButton;
    const QList<QAction *> entries = menuButton->menu()->actions();
    // Guards the access at index 4 below.
    ASSERT_EQ(entries.size(), 11);
    // trigger() acts like a click on the entry. Its position in the menu, 4, is also the number
    // expected in the settings, so reordering the menu would change what a stored number means.
    entries.at(4)->trigger();
    EXPECT_EQ(checkedStyles(*window), QStringList{QStringLiteral("Office 2003 Olive")}) << "one style at a time";
    EXPECT_EQ(window->settings().toolbarStyle, 4);
    // The button carries a shorter text than the menu entry, so the two are compared with
    // different strings.
    EXPECT_EQ(menuButton->text(), QStringLiteral("Office Olive"));
}

// Tool bar layouts as an earlier version of the station wrote them at its close, after starting with its bars
// placed so. The bars' names are the keys of the file: a bar that is called otherwise loses its place.
const QByteArray kWebAndTextAboveCaptureLayout =
    "[Top]\r\nToolBarCount=3\r\nRowCount=2\r\n"
    "Name1=Web_AdvToolBar\r\nWeb_AdvToolBar.Row=0\r\nWeb_AdvToolBar.Left=0\r\nWeb_AdvToolBar.Top=0\r\n"
    "Web_AdvToolBar.Width=619\r\nWeb_AdvToolBar.Height=39\r\nWeb_AdvToolBar.Visible=1\r\n"
    "Name2=Text_AdvToolBar\r\nText_AdvToolBar.Row=0\r\nText_AdvToolBar.Left=619\r\nText_AdvToolBar.Top=0\r\n"
    "Text_AdvToolBar.Width=256\r\nText_AdvToolBar.Height=39\r\nText_AdvToolBar.Visible=1\r\n"
    "Name3=Capture_AdvToolBar\r\nCapture_AdvToolBar.Row=1\r\nCapture_AdvToolBar.Left=0\r\n"
    "Capture_AdvToolBar.Top=39\r\nCapture_AdvToolBar.Width=875\r\nCapture_AdvToolBar.Height=35\r\n"
    "Capture_AdvToolBar.Visible=1\r\n";
// The keys stay where an older file had them, so the names and the bars' keys come in different orders.
const QByteArray kTextHiddenLayout =
    "[Top]\r\nToolBarCount=3\r\nRowCount=2\r\n"
    "Name1=Capture_AdvToolBar\r\nCapture_AdvToolBar.Row=0\r\nCapture_AdvToolBar.Left=0\r\n"
    "Capture_AdvToolBar.Top=0\r\nCapture_AdvToolBar.Width=875\r\nCapture_AdvToolBar.Height=35\r\n"
    "Capture_AdvToolBar.Visible=1\r\n"
    "Name2=Text_AdvToolBar\r\nWeb_AdvToolBar.Row=1\r\nWeb_AdvToolBar.Left=0\r\nWeb_AdvToolBar.Top=35\r\n"
    "Web_AdvToolBar.Width=875\r\nWeb_AdvToolBar.Height=39\r\nWeb_AdvToolBar.Visible=1\r\n"
    "Name3=Web_AdvToolBar\r\nText_AdvToolBar.Row=1\r\nText_AdvToolBar.Left=0\r\nText_AdvToolBar.Top=35\r\n"
    "Text_AdvToolBar.Width=875\r\nText_AdvToolBar.Height=39\r\nText_AdvToolBar.Visible=0\r\n";

// Names a bar in the case table, where no window exists yet; toolbar() turns it into the widget of
// a given window.
enum class Bar { Capture, Text, Web };

const QToolBar *toolbar(const MainWindow &window, Bar bar)
{
    switch (bar) {
    case Bar::Capture: return window.controls().captureToolbar;
    case Bar::Text: return window.controls().textToolbar;
    case Bar::Web: return window.controls().webToolbar;
    }
    // The switch has no default, so a compiler can warn about an enumerator that was added without
    // a case. The three present ones all return above.
    return nullptr;
}

// Every case builds a station of its own, because the layout file has to be on disk before the
// window is created. The window is then closed and the file read back, which tests both directions
// in one pass.
TEST(MainWindowLayout, AToolbarLayoutSavedByAnEarlierVersionPutsEachBarWhereTheFileSays)
{
    struct Case {
        const char *what;
        QByteArray file;
        std::vector<std::vector<Bar>> rows; // top to bottom, each left to right
        // Bars the file marks as not visible; they appear in no row.
        std::vector<Bar> hidden;
    };
    const Case cases[] = {
        {"web and text above capture", kWebAndTextAboveCaptureLayout, {{Bar::Web, Bar::Text}, {Bar::Capture}}, {}},
        {"text hidden", kTextHiddenLayout, {{Bar::Capture}, {Bar::Web}}, {Bar::Text}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the window, as are power and clock, so that all three are destroyed
        // after it.
        TempStation here;
        // The working directory belongs to the whole process, so each case sets it to its own
        // folder before the station is built.
        QDir::setCurrent(here.path());
        here.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nHide=0\r\n");
        here.write(QStringLiteral("Taskbar.ini"), c.file);
        RecordingPowerActions power;
        TestClock clock;
        StationWindow started(here.programPath(), {}, power, clock);
        MainWindow &window = started.window;
        // Messages are dropped here, so none can stop the unattended run.
        window.setMessagePresenter([](const QString &) {});
        started.createOtherWindows();
        window.show();
        // Preparation goes on while events are processed, for at most 30 seconds. The positions
        // are read after one more round of events.
        ASSERT_TRUE(waitUntil([&] { return window.preparationDone(); }, 30000));
        QCoreApplication::processEvents();

        // Starts at -1 so that a first row at y = 0 passes the strict comparison; left does the
        // same for x.
        int rowTop = -1;
        // Order is compared, not pixels, since sizes vary with font and style. In the first case
        // Web sets rowTop, Text has to share that y and lie further right, and Capture has to lie
        // below both.
        for (const std::vector<Bar> &row : c.rows) {
            const QToolBar *first = toolbar(window, row.front());
            EXPECT_GT(first->y(), rowTop) << "each row below the one before";
            rowTop = first->y();
            int left = -1;
            for (const Bar bar : row) {
                const QToolBar *shown = toolbar(window, bar);
                SCOPED_TRACE(shown->objectName().toStdString());
                EXPECT_TRUE(shown->isVisible());
                EXPECT_EQ(shown->y(), rowTop) << "in its row";
                EXPECT_GT(shown->x(), left) << "right of the bar before it";
                left = shown->x();
            }
        }
        for (const Bar bar : c.hidden)
            EXPECT_FALSE(toolbar(window, bar)->isVisible()) << toolbar(window, bar)->objectName().toStdString();

        // Saved again under the same names, so that the earlier version reads it too.
        window.close();
        // Read after close(), which is when the layout is written.
        const std::optional<ToolbarLayout> saved = loadToolbarLayout(here.file(QStringLiteral("Taskbar.ini")));
        ASSERT_TRUE(saved.has_value());
        QStringList names;
        // Name and visibility are joined into one string, such as "Text_AdvToolBar hidden", so
        // that a single comparison checks both.
        for (const ToolbarPlacement &placement : saved->bars)
            names << placement.name + (placement.visible ? QString() : QStringLiteral(" hidden"));
        // Sorted because the order of the bars in the file does not matter here; the expected list
        // below is in the same alphabetical order.
        names.sort();
        const QStringList expected{QStringLiteral("Capture_AdvToolBar"),
                                   c.hidden.empty() ? QStringLiteral("Text_AdvToolBar")
                                                    : QStringLiteral("Text_AdvToolBar hidden"),
                                   QStringLiteral("Web_AdvToolBar")};
        EXPECT_EQ(names, expected);
    }
}

// How an icon looks, at the size of a tool bar button.
QImage look(const QIcon &icon)
{
    // QImage compares pixel by pixel but treats different formats as unequal, so all pictures are
    // brought to one size and one format.
    return icon.pixmap(QSize(20, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(MainWindowLookTest, WithoutAnIconThemeEveryPictureButtonShowsAPictureOfItsOwnFromTheStation)
{
    // A desktop without an icon theme, also where the test runs on one that has a theme.
    QIcon::setThemeName(QStringLiteral("no-such-theme"));
    // Started after the theme name is set, so that the buttons get their icons without a theme.
    ASSERT_NO_FATAL_FAILURE(startStation());

    QHash<QString, QImage> ownPictures;
    // The loop has no step expression, since next() in the body moves the iterator on.
    for (QDirIterator files(QStringLiteral(":/vorlinex/icons")); files.hasNext();) {
        const QString file = files.next();
        ownPictures.insert(file, look(QIcon(file)));
    }
    // Thirteen buttons are checked below and no two may share a picture, so fewer files could not
    // be enough.
    ASSERT_GE(ownPictures.size(), 13);

    const CaptureToolbar::Controls &capture = captureBar();
    QHash<QString, QString> pictureOf; // bundled file -> the button that shows it
    const std::pair<const char *, const QToolButton *> buttons[] = {
        {"capture", capture.captureButton},    {"stop", capture.stopButton},
        {"save", capture.saveButton},          {"autofit", capture.autofitButton},
        {"preview", capture.previewButton},    {"selection", capture.selectionButton},
        {"mask", capture.maskButton},          {"motion selection", capture.motionSelectionButton},
        {"settings", capture.settingsButton},  {"ftp", capture.ftpButton},
        {"http", capture.httpButton},          {"refresh", webBar().refreshButton},
        {"pictures", webBar().picturesButton},
    };
    for (const auto &[name, button] : buttons) {
        SCOPED_TRACE(name);
        ASSERT_FALSE(button->icon().isNull());
        const QImage shown = look(button->icon());
        // A reverse lookup by appearance, which gives an empty name when no file matches. Two
        // files that look the same yield the same name, so the duplicate check below catches them
        // too.
        const QString file = ownPictures.key(shown);
        ASSERT_FALSE(file.isEmpty()) << "not one of the station's own pictures";
        EXPECT_NE(file, QStringLiteral(":/vorlinex/icons/vorlinex.svg")) << "the station's camera is for its windows";
        EXPECT_FALSE(pictureOf.contains(file)) << "the same picture as " << pictureOf.value(file).toStdString();
        pictureOf.insert(file, QLatin1String(name));
    }
}

TEST_F(MainWindowLookTest, EveryWindowAndTheTrayShowTheStationsCamera)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    // Reported before the lookups below, so that there is an error box to find.
    running->status.reportError(QStringLiteral("Testfehler"));
    const QImage camera = look(QIcon(QStringLiteral(":/vorlinex/icons/vorlinex.svg")));
    // Two null images compare as equal, so without this check missing pictures would pass every
    // comparison below.
    ASSERT_FALSE(camera.isNull());

    EXPECT_EQ(look(window->windowIcon()), camera) << "main window";
    // findChild() returns null when the window has no such child, hence the check in the loop
    // before the icon is read.
    const std::pair<const char *, const QWidget *> others[] = {
        {"settings dialog", window->findChild<SettingsDialog *>()},
        {"ftp window", window->findChild<FtpWindow *>()},
        {"http server window", window->findChild<HttpServerWindow *>()},
        {"picture browser", window->findChild<PictureBrowser *>()},
    };
    for (const auto &[name, other] : others) {
        ASSERT_NE(other, nullptr) << name;
        EXPECT_EQ(look(other->windowIcon()), camera) << name;
    }
    // Looked up by object name as well as type, so that another message box cannot be taken for
    // it.
    const auto *errorBox = window->findChild<QMessageBox *>(QStringLiteral("errorBox"));
    ASSERT_NE(errorBox, nullptr);
    EXPECT_EQ(look(errorBox->windowIcon()), camera) << "error box";
    // The tray icon is a QObject and not a widget, so it does not fit into the table above.
    const auto *tray = window->findChild<QSystemTrayIcon *>();
    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(look(tray->icon()), camera) << "tray";
}

} // namespace
