// The translated windows in both languages, built as the program builds them
// after its start-up has installed the translations: in English no text of
// the catalogue's German is left, in German every text is the one the code
// holds, and in neither is a text cut. The main window is also looked at with
// each region tool in use, and the modal dialogs while they are open. Qt's
// own buttons follow the language.

#include "app/command_line.h"
#include "app/station.h"
#include "app/station_window.h"
#include "gui/capture_toolbar.h"
#include "gui/compressor_dialog.h"
#include "gui/eliding_label.h"
#include "gui/ftp_window.h"
#include "gui/http_server_window.h"
#include "gui/interface_translations.h"
#include "gui/picture_browser.h"
#include "gui/picture_view.h"
#include "gui/settings_dialog.h"
#include "gui/text_toolbar.h"
#include "gui/video_device_dialogs.h"
#include "http/http_server_control.h"
#include "sources/device_calls.h"
#include "sources/simulated_video.h"
#include "sources/video_device.h"
#include "sources/video_device_source.h"
#include "support/qt_printing.h"
#include "support/recording_ports.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <unistd.h>

using namespace vorlinex;

namespace {

// An element's text, with the control characters the catalogue writes as <byte value="xd"/>.
QString textOf(QXmlStreamReader &xml)
{
    // The reader must stand on the element's start tag. Depth counts the open elements from 1 and
    // the loop ends at the matching end tag. For ab<byte value="xd"/>c it collects "ab", goes to
    // depth 2 at the byte element and appends character 13 ("xd" without its x, read as
    // hexadecimal), returns to 1, collects "c" and stops at 0. A document that breaks off ends the
    // loop through atEnd.
    QString text;
    for (int depth = 1; depth > 0 && !xml.atEnd();) {
        xml.readNext();
        if (xml.isCharacters())
            text += xml.text();
        else if (xml.isStartElement() && xml.name() == u"byte")
            text += QChar(xml.attributes().value(QStringLiteral("value")).mid(1).toUShort(nullptr, 16));
        depth += xml.isStartElement() ? 1 : xml.isEndElement() ? -1 : 0;
    }
    return text;
}

// The catalogue's German texts that have an English text of their own.
std::set<QString> germanOnlyTexts()
{
    QFile file(QStringLiteral(VORLINEX_CATALOGUE));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << VORLINEX_CATALOGUE;
    QXmlStreamReader xml(&file);
    std::set<QString> german;
    // Holds the latest source text until the translation that follows it in the same message is
    // read.
    QString source;
    while (!xml.atEnd()) {
        // Tags are looked at here one by one, while textOf consumes the content of a source or
        // translation up to its end tag. A translation equal to its source is left out of the set,
        // since such a text may rightly stand in an English window.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"source")
            source = textOf(xml);
        else if (xml.name() == u"translation")
            if (const QString english = textOf(xml); english != source)
                german.insert(source);
    }
    // A malformed or truncated file also ends the loop above, so without this check a partly read
    // catalogue would pass for a whole one.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return german;
}

// One text a person can see or point at, and where it stands.
struct ShownText {
    // The widget's class and object name as nameOf writes them, or "window title".
    QString where;
    QString text;
    // A dialog's standard button, whose text is Qt's and follows Qt's catalogue.
    bool qtsOwn = false;
    bool operator<(const ShownText &other) const { return std::tie(where, text) < std::tie(other.where, other.text); }
    bool operator==(const ShownText &other) const = default;
};

bool isStandardButton(const QAbstractButton *button)
{
    // A button that was added to the box with a text of its own yields NoButton here, so it counts
    // as the station's. The const_cast is needed because standardButton takes a pointer to a
    // non-const button; nothing is changed through it.
    const auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget());
    return box && box->standardButton(const_cast<QAbstractButton *>(button)) != QDialogButtonBox::NoButton;
}

// The texts the station itself writes: without those of Qt's standard buttons.
std::vector<ShownText> stationsOwn(std::vector<ShownText> texts)
{
    std::erase_if(texts, [](const ShownText &shown) { return shown.qtsOwn; });
    return texts;
}

// GoogleTest finds this overload by its argument type and uses it to print the lists when a
// comparison fails, in place of a dump of bytes.
void PrintTo(const ShownText &shown, std::ostream *out)
{
    *out << shown.where.toStdString() << ": \"" << shown.text.toStdString() << '"';
}

QString nameOf(const QWidget *widget)
{
    return QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
}

// The window and every widget in it that shows: titles, labels, button and
// item texts, tooltips and placeholders, in the order of the widget tree.
std::vector<ShownText> shownTexts(const QWidget &window)
{
    // The title goes in without the check for empty text that the other entries pass, so the first
    // entry is the title even for a window that has none.
    std::vector<ShownText> shown{{QStringLiteral("window title"), window.windowTitle()}};
    QList<QWidget *> widgets = window.findChildren<QWidget *>();
    // findChildren returns descendants but not the window itself, whose own tooltip has to be
    // looked at too.
    widgets.prepend(const_cast<QWidget *>(&window));
    for (const QWidget *widget : widgets) {
        // isVisibleTo asks whether the widget would show if the window did. The pages of a tab
        // widget that are not in front fail this test, which is why callers go through
        // onEveryPage. The window itself is kept regardless.
        if (!widget->isVisibleTo(&window) && widget != &window)
            continue;
        const QString where = nameOf(widget);
        // Empty texts are dropped here, so menu separators and widgets without a tooltip leave no
        // entry.
        const auto add = [&](const QString &text, bool qtsOwn = false) {
            if (!text.isEmpty())
                shown.push_back({where, text, qtsOwn});
        };
        // The tooltip is taken from widgets of any class; the chain below then adds the texts
        // particular to the first class that matches.
        add(widget->toolTip());
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            add(label->text());
        else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            add(button->text(), isStandardButton(button));
        else if (const auto *group = qobject_cast<const QGroupBox *>(widget))
            add(group->title());
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            add(edit->placeholderText());
        else if (const auto *list = qobject_cast<const QComboBox *>(widget))
            for (int i = 0; i < list->count(); ++i)
                add(list->itemText(i));
        else if (const auto *bar = qobject_cast<const QMenuBar *>(widget))
            for (const QAction *menu : bar->actions()) {
                // Menus are read from their actions, since a closed menu is not visible and would
                // be skipped as a widget. This goes one level down: the entries of a menu are
                // added, the contents of a submenu are not.
                add(menu->text());
                if (menu->menu())
                    for (const QAction *item : menu->menu()->actions())
                        add(item->text());
            }
        else if (const auto *tabs = qobject_cast<const QTabBar *>(widget))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
    }
    return shown;
}

// Labels and buttons whose text does not fit the room the layout gave them,
// unless they end in "…" and carry the whole text as their tooltip.
QStringList cutTexts(const QWidget &window)
{
    QStringList cut;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        const auto *label = qobject_cast<const QLabel *>(widget);
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        if (!label && !button)
            continue;
        const QString text = label ? label->text() : button->text();
        if (text.isEmpty())
            continue;
        // An eliding label may be narrower than its text, so it is not measured. It passes if it
        // shows the full text or offers it as its tooltip; otherwise it falls through to the size
        // check like any other label.
        if (const auto *eliding = qobject_cast<const ElidingLabel *>(widget);
            eliding && (eliding->text() == eliding->fullText() || eliding->toolTip() == eliding->fullText()))
            continue;
        // The size hint is the room the widget asks for with its present text and font. Falling
        // short in one direction is enough: a button given 80x24 that asks for 96x24 is reported
        // as "80x24 of 96x24".
        const QSize needed = widget->sizeHint();
        if (widget->width() < needed.width() || widget->height() < needed.height())
            cut << QStringLiteral("%1 \"%2\": %3x%4 of %5x%6")
                       .arg(nameOf(widget), text)
                       .arg(widget->width())
                       .arg(widget->height())
                       .arg(needed.width())
                       .arg(needed.height());
    }
    return cut;
}

// Runs `look` on each page of the window's tabs in turn, or once where it has none.
void onEveryPage(QWidget &window, const std::function<void()> &look)
{
    // Texts that stand outside the tabs are visited once per page and so appear repeatedly in what
    // a caller collects. Comparisons still hold, because both passes over a window repeat them in
    // the same way.
    const QList<QTabWidget *> tabs = window.findChildren<QTabWidget *>();
    if (tabs.isEmpty()) {
        look();
        return;
    }
    for (QTabWidget *pages : tabs)
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            // Lets the layout of the page now in front take effect; without it the sizes that
            // cutTexts reads could be those from before the switch.
            QApplication::processEvents();
            look();
        }
}

// A window and what keeps it alive.
struct MadeWindow {
    // The pointer to void keeps the deleter of the real type, so windows of unrelated classes can
    // share this struct. It need not point at the window: for the main window it holds the
    // StationWindow of which the window is a part.
    std::shared_ptr<void> owner;
    QWidget *window = nullptr;
};

template <typename Window>
MadeWindow own(std::shared_ptr<Window> window)
{
    // For windows that are their own owner. The shared pointer is copied into owner, so the plain
    // pointer stays valid as long as the result does.
    return {window, window.get()};
}

// Spot checks that tell a missing translation from a wrong one: text, German, English.
using SpotChecks = std::vector<std::tuple<std::function<QString(QWidget &)>, QString, QString>>;

// One window as the program makes it, in the language installed when it is built.
struct WindowCase {
    const char *name;
    // Called anew for each pass, because a window takes its texts when it is built and has to be
    // made again after the language changes.
    std::function<MadeWindow()> make;
    SpotChecks texts;
    // What happens once it is on the screen, before it is looked at.
    std::function<void(QWidget &)> settle = {};
};

// One modal dialog: `open` runs it until it is closed, as its button in a window does.
struct DialogCase {
    const char *name;
    std::function<void()> open;
    SpotChecks texts;
};

// What a modal dialog showed while it was open, at the size it opened with.
struct DialogLook {
    bool opened = false;
    std::vector<ShownText> shown;
    QStringList cut;
    // The spot check texts in the order of the case's list, so that the tests can match them by
    // index.
    std::vector<QString> spots;
};

// Opening a modal dialog blocks until it is closed, so the look cannot follow the call. A timer
// ticks in the dialog's own event loop instead, looks at the dialog from there and closes it,
// whereupon open returns and the collected result can be checked.
DialogLook lookAt(const DialogCase &dialog)
{
    DialogLook look;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || look.opened)
            return;
        // Set before the wait below, which runs the event loop itself: the timer may tick again
        // during it, and the test above then keeps a second look from starting inside the first.
        look.opened = true;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
        look.shown = shownTexts(*modal);
        look.cut = cutTexts(*modal);
        // Read while the dialog is open, as its widgets may be gone once open returns. What is
        // kept are plain strings.
        for (const auto &[text, germanText, englishText] : dialog.texts)
            look.spots.push_back(text(*modal));
        // Ends the modal loop. Without it open would not come back and the test would hang.
        modal->reject();
    });
    // Has to run before open is called, because nothing after that call is reached until the
    // dialog closes.
    watcher.start(50);
    dialog.open();
    // Also fails when open gave up before it came to the dialog, for instance because the camera
    // could not be connected.
    EXPECT_TRUE(look.opened) << "the dialog did not open";
    return look;
}

// The label a form gives the named field.
QString formLabel(QWidget &dialog, const char *field)
{
    // Gives an empty text if there is no form or no label for the field, so that the comparison
    // with the expected text fails instead of the test crashing. With several forms in a dialog
    // the first one found is used.
    auto *form = dialog.findChild<QFormLayout *>();
    auto *label = form ? qobject_cast<QLabel *>(form->labelForField(dialog.findChild<QWidget *>(field))) : nullptr;
    return label ? label->text() : QString();
}

class WindowLanguagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // No secret store: the FTP window works without one.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlinex-bus");
        // The main window opens a blank page and stays in view.
        QDir::setCurrent(station.path());
        station.write(QStringLiteral("vorlinex.ini"), "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nHide=0\r\n");
        // Made after the settings file has been written and the working folder set, so that the
        // station starts from this test's folder.
        running = std::make_unique<Station>(station.programPath(), QStringList{}, power, clock);
        // By convention port 0 leaves the choice of a free port to the system, which keeps tests
        // that run side by side apart.
        http.port = QStringLiteral("0");
        http.root = station.programPath();
        // An empty temporary folder stands in for the device folder, so cameras of the machine
        // that runs the test do not matter and the simulated one is chosen.
        video.listDevices(noDevices.path());
        video.selectDevice(0, 0);
    }

    // Building this list creates no window: the functions in it run later, under the language the
    // test has installed by then. They capture this, so the list must not outlive the fixture.
    std::vector<WindowCase> windows()
    {
        // This and the accessors below cast without a check. A spot check must therefore be listed
        // only with the case whose make builds that class of window.
        const auto ftpUi = [](QWidget &w) -> const FtpWindow::Controls & {
            return static_cast<FtpWindow &>(w).controls();
        };
        const auto httpUi = [](QWidget &w) -> const HttpServerWindow::Controls & {
            return static_cast<HttpServerWindow &>(w).controls();
        };
        const auto settingsUi = [](QWidget &w) -> const SettingsDialog::Controls & {
            return static_cast<SettingsDialog &>(w).controls();
        };
        const auto browserUi = [](QWidget &w) -> const PictureBrowser::Controls & {
            return static_cast<PictureBrowser &>(w).controls();
        };
        const auto mainUi = [](QWidget &w) -> const MainWindow::Controls & {
            return static_cast<MainWindow &>(w).controls();
        };
        // Returns a function rather than a text, so that status(panel) can stand directly in a
        // list of spot checks and is read when the check runs.
        const auto status = [](StatusPanel panel) {
            return [panel](QWidget &w) { return static_cast<MainWindow &>(w).statusText(panel); };
        };
        // The presenter that does nothing keeps a message from opening a box that would wait for a
        // click. The StationWindow is returned as the owner because the window is its member and
        // goes with it.
        const auto makeMainWindow = [this] {
            auto made = std::make_shared<StationWindow>(station.programPath(), QStringList{}, power, clock);
            made->window.setMessagePresenter([](const QString &) {});
            made->createOtherWindows();
            return MadeWindow{made, &made->window};
        };
        // Ready once the page is loaded and the start is over.
        const auto ready = [=](QWidget &w) {
            // Translated at the time of the call, so the comparison works in either language. With
            // no translation installed, translate returns the German source itself.
            const QString prompt =
                QCoreApplication::translate("vorlinex::MainWindow", "Start Capture mit click auf die Kamera!");
            EXPECT_TRUE(test::waitUntil(
                [&] { return status(StatusPanel::Count)(w) == u"OK" && status(StatusPanel::Activity)(w) == prompt; },
                30000));
        };
        // Ready, then the region tool's button clicked and its work done.
        const auto withTool = [=](QToolButton *CaptureToolbar::Controls::*button) {
            // Takes the button as a pointer to a member of the toolbar's controls, because the
            // toolbar belongs to a window that does not exist yet when the case is listed.
            return [=](QWidget &w) {
                ready(w);
                // Read before the click: the tool counts as done when the activity text differs
                // from this, whatever the new text is. Its wording is left to the case's spot
                // check.
                const QString before = status(StatusPanel::Activity)(w);
                (mainUi(w).captureToolbar->controls().*button)->click();
                EXPECT_TRUE(test::waitUntil([&] { return status(StatusPanel::Activity)(w) != before; }, 20000));
                // Unlike a plain sleep, qWait keeps events running, so repaints and layout changes
                // that follow the new text can be carried out before the look.
                QTest::qWait(200);
            };
        };
        return {
            {"FTP window",
             [this] {
                 return own(
                     std::make_shared<FtpWindow>(running->ftpSettings(), running->ftpStore(), running->ftpJob()));
             },
             {{[](QWidget &w) { return w.windowTitle(); }, "FTP-Transfer", "FTP Transfer"},
              {[=](QWidget &w) { return ftpUi(w).passiveModeCheck->text(); }, "passiv Mode", "Passive mode"},
              {[=](QWidget &w) { return ftpUi(w).clearButton->toolTip(); }, "Error Logs löschen",
               "Clears the error logs"},
              {[=](QWidget &w) { return ftpUi(w).keepPasswordCheck->toolTip(); },
               "Password speichern,\nwichtig bei Autostart.", "Stores the password,\nneeded for an automatic start."}}},
            {"HTTP server window",
             [this] {
                 return own(
                     std::make_shared<HttpServerWindow>(http, httpControl, station.programPath(), ports.stationStatus));
             },
             {{[=](QWidget &w) { return httpUi(w).liveStreamCheck->text(); }, "Live-Stream erlauben",
               "Allow live stream"},
              {[=](QWidget &w) { return httpUi(w).activeCheck->toolTip(); }, "Http-Server sofort aktivieren",
               "Activates the HTTP server now"},
              {[=](QWidget &w) { return httpUi(w).okButton->toolTip(); },
               "Einstellungen übernehmen und\nFenster schließen.", "Applies the settings and\ncloses the window."}}},
            {"Settings dialog",
             [this] {
                 // The callbacks do nothing, since this case looks at the dialog's texts and sizes
                 // and does not apply any settings.
                 return own(std::make_shared<SettingsDialog>(
                     running->settings(), [] {}, [](const TranslatedText &) {}));
             },
             {{[](QWidget &w) { return w.windowTitle(); }, "Einstellungen", "Settings"},
              {[=](QWidget &w) { return settingsUi(w).motionCheck->text(); }, "mit Bewegungssteuerung",
               "With motion control"},
              {[=](QWidget &w) { return settingsUi(w).rebootMinutesSpin->toolTip(); },
               "Der autom. Reboot erfolgt\nnach ??? Minuten ", "The automatic reboot\ncomes after ??? minutes"},
              {[=](QWidget &w) { return settingsUi(w).languageCombo->itemText(0); }, "Deutsch", "Deutsch"},
              {[=](QWidget &w) { return settingsUi(w).languageCombo->itemText(2); }, "Systemsprache",
               "System language"}}},
            {"picture browser",
             [this] { return own(std::make_shared<PictureBrowser>(pictureFolder)); },
             {{[=](QWidget &w) { return browserUi(w).deleteAction->text(); }, "&Löschen", "&Delete"},
              {[=](QWidget &w) { return browserUi(w).fileMenu->title(); }, "&File", "&File"}}},
            // The main window as the program starts it, its other windows made, ready on its web page.
            {"main window",
             makeMainWindow,
             {{[=](QWidget &w) { return mainUi(w).captureToolbar->controls().settingsButton->text(); }, "Einstellungen",
               "Settings"},
              {[=](QWidget &w) { return mainUi(w).captureToolbar->controls().captureButton->toolTip(); },
               "Capture starten / beenden", "Starts / ends capturing"},
              {[=](QWidget &w) { return mainUi(w).textToolbar->controls().boldButton->text(); }, "F", "B"},
              {status(StatusPanel::Source), "IP/WEB-Cam Capture!", "IP/web cam capture!"},
              {status(StatusPanel::Activity), "Start Capture mit click auf die Kamera!",
               "Start capturing with a click on the camera!"}},
             ready},
            // A capture made and stopped: the session's status texts and the tray icon's tooltip.
            {"main window, after a capture",
             makeMainWindow,
             {{status(StatusPanel::Activity), "Capture gestoppt, z.Zt. keine Ausgabe von Bildern !",
               "Capture stopped, no pictures are put out at present!"},
              {[=](QWidget &w) { return status(StatusPanel::Count)(w).section(u':', 0, 0); }, "Capture-Count",
               "Capture count"},
              {[](QWidget &w) { return w.findChild<QSystemTrayIcon *>()->toolTip().section(u',', 0, 0); },
               "WebCam aktiv", "Webcam active"}},
             [=](QWidget &w) {
                 // The steps depend on each other: the start must be over before the click, one
                 // capture must be counted before the stop, and the stop message must have arrived
                 // before the look. Of the count panel and the tray tooltip, the spot checks
                 // compare only the part before the first colon or comma, as what follows can
                 // change from run to run.
                 ready(w);
                 auto &window = static_cast<MainWindow &>(w);
                 mainUi(w).captureToolbar->controls().captureButton->click();
                 EXPECT_TRUE(test::waitUntil([&] { return window.session().captureCount() >= 1; }, 20000));
                 mainUi(w).captureToolbar->controls().stopButton->click();
                 // The stop message under the language now installed, looked up in the capture
                 // session's context and not in the main window's as the prompt is.
                 const QString stopped = QCoreApplication::translate(
                     "vorlinex::CaptureSession", "Capture gestoppt, z.Zt. keine Ausgabe von Bildern !");
                 EXPECT_TRUE(test::waitUntil([&] { return status(StatusPanel::Activity)(w) == stopped; }, 20000));
                 // If the window is out of view by then, it is brought back, because the look
                 // expects a window that is on the screen.
                 if (!window.isVisible())
                     window.showNormal();
                 EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
             }},
            // Each region tool says in the status bar what to select.
            {"main window, picture region",
             makeMainWindow,
             {{status(StatusPanel::Activity), "Bereich selektieren der als Bild gespeichert werden soll !",
               "Select the region to be saved as the picture!"},
              {[=](QWidget &w) { return status(StatusPanel::Count)(w).section(u' ', 0, 0); }, "Selektion",
               "Selection"}},
             // A drag of the region ended, as the live view tells it: the size is shown.
             [=](QWidget &w) {
                 // The tool has to be in use before the signal is sent. No mouse is moved; the
                 // signal stands in for the end of a drag. The spot check takes the first word of
                 // the count panel, so it does not depend on the size behind it.
                 withTool (&CaptureToolbar::Controls::selectionButton)(w);
                 emit mainUi(w).liveView->selectionChanged();
             }},
            {"main window, mask regions",
             makeMainWindow,
             {{status(StatusPanel::Activity),
               "Bereich selektieren der als Maske das Bild verdecken soll, mehrfache Selektionen mit gedrückter "
               "Umschalttaste möglich!",
               "Select the region that is to cover the picture as a mask; several selections are possible with the "
               "Shift key held down!"}},
             withTool(&CaptureToolbar::Controls::maskButton)},
            {"main window, motion region",
             makeMainWindow,
             {{status(StatusPanel::Activity), "Bereich selektieren der als Bewegungssteuerung ausgewertet wird !",
               "Select the region that motion control evaluates!"}},
             withTool(&CaptureToolbar::Controls::motionSelectionButton)},
        };
    }

    // The video device's three dialogs on a simulated camera, and the compressor's for both of its scales.
    std::vector<DialogCase> dialogs()
    {
        // Wraps a dialog in the handling of the camera: connect, open, show, disconnect, so that
        // each dialog starts from a fresh connection. A failed step ends the function before a
        // dialog is shown, which lookAt then reports as well.
        const auto onDevice = [this](std::function<void(VideoDevice &)> show) {
            return [this, show] {
                TranslatedText error;
                ASSERT_TRUE(video.connectDevice(error)) << error.german.toStdString();
                const std::unique_ptr<VideoDevice> device = video.openChosen(error);
                ASSERT_TRUE(device) << error.german.toStdString();
                show(*device);
                video.disconnectDevice();
            };
        };
        // The code decides which scale the dialog offers: the cases below expect 0 to 51 for one
        // and 1 to 31 for the other. The options start from their defaults.
        const auto compressor = [](const char *name, const QString &code) {
            return [=] { editCompressorOptions(QString::fromUtf8(name), code, CompressorOptions{}, nullptr); };
        };
        const auto title = [](QWidget &w) { return w.windowTitle(); };
        // This text is Qt's own, so the check shows that Qt's catalogue is in use inside the
        // dialog too.
        const auto cancel = [](QWidget &w) {
            return w.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text();
        };
        const auto hint = [](QWidget &w) { return w.findChild<QWidget *>(QStringLiteral("qualitySpin"))->toolTip(); };
        return {
            {"video controls dialog",
             onDevice([](VideoDevice &device) { showDeviceControlsDialog(device, nullptr); }),
             {{title, "Video Dialog - Vorlinex Testbild", "Video Dialog - Vorlinex Testbild"}}},
            {"video format dialog",
             onDevice([this](VideoDevice &device) { showDeviceFormatDialog(device, video, nullptr); }),
             {{[](QWidget &w) { return formLabel(w, "size"); }, "Größe", "Size"},
              {[](QWidget &w) { return formLabel(w, "rate"); }, "Bildrate", "Frame rate"},
              {[](QWidget &w) {
                   // Keeps what follows the first space, so that the check is on the unit alone:
                   // an entry such as "25 Bilder/s" gives "Bilder/s".
                   return w.findChild<QComboBox *>(QStringLiteral("rate"))->itemText(0).section(u' ', 1);
               },
               "Bilder/s", "frames/s"}}},
            {"video input dialog",
             onDevice([](VideoDevice &device) { showDeviceInputDialog(device, nullptr); }),
             {{[](QWidget &w) { return formLabel(w, "input"); }, "Eingang", "Input"}}},
            {"compressor dialog, rate factor",
             compressor("H.264", kH264Code),
             {{title, "Kompressor einstellen", "Compressor settings"},
              {hint, "0 = verlustfrei, 51 = kleinste Datei", "0 = lossless, 51 = smallest file"},
              {cancel, "Abbrechen", "Cancel"}}},
            {"compressor dialog, quality",
             compressor("Xvid MPEG-4 Codec", QStringLiteral("xvid")),
             {{hint, "1 = beste Qualität, 31 = kleinste Datei", "1 = best quality, 31 = smallest file"}}},
        };
    }

    // The window built and shown at its default size under the given language.
    static MadeWindow shown(const WindowCase &window)
    {
        // The caller has to install the language first. The window is shown and exposed before
        // settle runs, since the layout hands out its sizes on showing and cutTexts would
        // otherwise measure provisional ones.
        MadeWindow made = window.make();
        made.window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(made.window));
        if (window.settle)
            window.settle(*made.window);
        return made;
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse, so the folder, the power actions and the clock are there before the objects
    // constructed from them and outlast them.
    test::TempStation station;
    QTemporaryDir noDevices;
    VideoDeviceSource video{systemDeviceCalls(), std::make_unique<SimulatedVideo>(1)};
    test::RecordingPowerActions power;
    SystemClock clock;
    std::unique_ptr<Station> running;
    QString pictureFolder = station.path();
    HttpSettings http;
    test::RecordingPorts ports;
    HttpServerControl httpControl{http, station.programPath(), clock};
};

TEST_F(WindowLanguagesTest, EnglishLeavesNoGermanAndCutsNothing)
{
    const std::set<QString> german = germanOnlyTexts();
    // With an empty set, the search for leftover German below would pass without having tested
    // anything.
    ASSERT_GT(german.size(), 40u) << "the catalogue was not read";
    // Constructed before the first window, because the windows take their texts while they are
    // being built.
    const InterfaceTranslations english(InterfaceLanguage::English);
    for (const WindowCase &window : windows()) {
        SCOPED_TRACE(window.name);
        const MadeWindow made = shown(window);
        QWidget &w = *made.window;
        for (const auto &[text, germanText, englishText] : window.texts)
            EXPECT_EQ(text(w), englishText);
        // The spot checks above show that the right English text stands in a few places; this
        // search covers the remaining texts, but can only tell that none of them is still German.
        onEveryPage(w, [&] {
            for (const ShownText &item : shownTexts(w))
                EXPECT_FALSE(german.contains(item.text)) << item.where.toStdString() << ": " << item.text.toStdString();
            EXPECT_EQ(cutTexts(w), QStringList{});
        });
    }
}

TEST_F(WindowLanguagesTest, GermanIsTheCodesOwnTextAndCutsNothing)
{
    for (const WindowCase &window : windows()) {
        SCOPED_TRACE(window.name);
        // What the window shows with no translation installed, which is the German written in the
        // code. It is the yardstick for the second pass.
        std::vector<ShownText> untranslated;
        {
            // In a block of its own, so that this window is gone before the translations are
            // installed and the second one is built.
            const MadeWindow made = shown(window);
            onEveryPage(*made.window,
                        [&] { std::ranges::copy(shownTexts(*made.window), std::back_inserter(untranslated)); });
        }
        // Comes after the first pass and lives for one turn of the loop, so that the next window
        // can again be read untranslated first.
        const InterfaceTranslations translations(InterfaceLanguage::German);
        const MadeWindow made = shown(window);
        QWidget &w = *made.window;
        for (const auto &[text, germanText, englishText] : window.texts)
            EXPECT_EQ(text(w), germanText);
        std::vector<ShownText> german;
        onEveryPage(w, [&] {
            std::ranges::copy(shownTexts(w), std::back_inserter(german));
            EXPECT_EQ(cutTexts(w), QStringList{});
        });
        // The comparison covers place, text, number and order. A catalogue entry that altered a
        // German text would show up here, as would a widget that appears in one pass but not in
        // the other.
        EXPECT_EQ(german, untranslated);
    }
}

TEST_F(WindowLanguagesTest, EnglishDialogsLeaveNoGermanAndCutNothing)
{
    const std::set<QString> german = germanOnlyTexts();
    const InterfaceTranslations english(InterfaceLanguage::English);
    for (const DialogCase &dialog : dialogs()) {
        SCOPED_TRACE(dialog.name);
        const DialogLook look = lookAt(dialog);
        // If the dialog did not open, there are no spot texts; the test stops here rather than
        // index into an empty list.
        ASSERT_EQ(look.spots.size(), dialog.texts.size());
        // Element 2 of a spot check is the English text and element 1 the German one, which the
        // test below uses.
        for (std::size_t i = 0; i < look.spots.size(); ++i)
            EXPECT_EQ(look.spots[i], std::get<2>(dialog.texts[i]));
        for (const ShownText &item : look.shown)
            EXPECT_FALSE(german.contains(item.text)) << item.where.toStdString() << ": " << item.text.toStdString();
        EXPECT_EQ(look.cut, QStringList{});
    }
}

// Qt's standard buttons aside, which follow Qt's German catalogue.
TEST_F(WindowLanguagesTest, GermanDialogsAreTheCodesOwnTextsAndCutNothing)
{
    for (const DialogCase &dialog : dialogs()) {
        SCOPED_TRACE(dialog.name);
        // The look has to come before the translations are made in the next statement, as it
        // supplies the texts to compare with.
        const DialogLook untranslated = lookAt(dialog);
        const InterfaceTranslations translations(InterfaceLanguage::German);
        const DialogLook look = lookAt(dialog);
        ASSERT_EQ(look.spots.size(), dialog.texts.size());
        for (std::size_t i = 0; i < look.spots.size(); ++i)
            EXPECT_EQ(look.spots[i], std::get<1>(dialog.texts[i]));
        // Without translation a standard button carries Qt's built-in English, such as "Cancel",
        // and in the German pass "Abbrechen". Left in, these buttons would make the two lists
        // differ although the station's own texts agree.
        EXPECT_EQ(stationsOwn(look.shown), stationsOwn(untranslated.shown));
        EXPECT_EQ(look.cut, QStringList{});
    }
}

// The station's log, standard error, kept in a file for as long as this lives.
class LogCapture {
public:
    LogCapture()
    {
        // Opened first, because a temporary file has no handle to redirect to until then.
        EXPECT_TRUE(file_.open());
        // Text still buffered belongs to the time before the capture and must go to the old
        // target. The redirection then works on the file descriptor, so it catches what Qt and the
        // C library write alike, and saved_ keeps a second descriptor for the way back.
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~LogCapture()
    {
        // Flushed while the descriptor still leads to the file, so the last lines do not spill
        // onto the real standard error. After that the old target is put back and its spare
        // descriptor closed.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    // A copy would restore and close the same saved descriptor a second time.
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QString text()
    {
        // Buffered lines have to reach the file before it is read.
        std::fflush(stderr);
        // Read through a second file object, since the redirected standard error shares its
        // position with file_. Reading through that one would move the place where the log goes on
        // writing.
        QFile written(file_.fileName());
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        return QString::fromUtf8(written.readAll());
    }

private:
    QTemporaryFile file_;
    int saved_ = -1;
};

// Messages made below the windows and handed up to them, in the English
// interface: the station shows them in English, while its log keeps each one
// as the German text it always was.
TEST_F(WindowLanguagesTest, LowerLayerMessagesAreShownInEnglishWhileTheLogKeepsTheirGerman)
{
    const QByteArray start = "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nHide=0\r\n";
    // This path is also written into the settings as the picture's name, so the folder made by
    // clickCapture lies exactly where the picture should go.
    const QString folderInPlace = station.file(QStringLiteral("ordner.jpg"));
    const QString settingsFile = station.file(QStringLiteral("vorlinex.ini"));
    // Used by two cases. mkpath also succeeds when the folder is there already, so the one left by
    // the earlier case does no harm.
    const auto clickCapture = [&](MainWindow &window) {
        // A folder in the picture's place: the capture's write fails.
        ASSERT_TRUE(QDir(station.path()).mkpath(QStringLiteral("ordner.jpg")));
        window.controls().captureToolbar->controls().captureButton->click();
    };
    // The file has to be removed first, as mkdir fails where something of that name exists. The
    // HTTP window is found as a child of the main window, so createOtherWindows must have run.
    const auto clickHttpOk = [&](MainWindow &window) {
        // A folder in the settings file's place: the OK button's write fails.
        QFile::remove(settingsFile);
        ASSERT_TRUE(QDir(station.path()).mkdir(QStringLiteral("vorlinex.ini")));
        window.findChild<HttpServerWindow *>()->controls().okButton->click();
    };
    // One message from its cause to its two destinations: the English part must reach the screen
    // and stay out of the log, the German part the other way round.
    struct Case {
        const char *name;
        QByteArray settings;
        // What happens once the start is over, if anything.
        std::function<void(MainWindow &)> provoke;
        // What the shown and the logged message hold; the rest names a file
        // with a time stamp or is the system's own reason.
        QString english;
        QString german;
    };
    const Case cases[] = {
        {"malformed settings value",
         start + "[Bild]\r\nGammawidth=1.5\r\n",
         {},
         QStringLiteral("'1.5' is not a valid decimal number (Bild, Gammawidth)"),
         QStringLiteral("'1.5' ist kein gültiger Gleitkommawert (Bild, Gammawidth)")},
        {"stored video device missing",
         start + "[Capture]\r\nGer\xE4t=1\r\n[Video]\r\nGer\xE4t=5\r\n",
         {},
         QStringLiteral("The video device no. 5 is not present (1 devices found)."),
         QStringLiteral("Das Video-Gerät Nr. 5 ist nicht vorhanden (1 Geräte gefunden).")},
        // A capture every second: the first tick only shows its picture, the second saves it.
        {"picture that cannot be written",
         start + "[Zeit]\r\nSecMin=1\r\nWert=1\r\n[Bild]\r\nName=" + folderInPlace.toUtf8() + "\r\n", clickCapture,
         QStringLiteral("The file \"%1\" could not be written: ").arg(folderInPlace),
         QStringLiteral("Datei \"%1\" konnte nicht geschrieben werden: ").arg(folderInPlace)},
        {"settings file cannot be written", start, clickHttpOk,
         QStringLiteral("%1 cannot be written").arg(settingsFile),
         QStringLiteral("In %1 kann nicht geschrieben werden").arg(settingsFile)},
        // The capture video's file is created at the start, which a person clicked: a message box. Its
        // folder would be inside the settings file.
        {"capture video that cannot be created",
         start + "[Capture]\r\nVideo=1\r\n[Bild]\r\nCapVideo=" + settingsFile.toUtf8() + "/cap.avi\r\n", clickCapture,
         QStringLiteral("\": the file cannot be created ("), QStringLiteral("\": Datei lässt sich nicht anlegen (")},
    };
    const InterfaceTranslations english(InterfaceLanguage::English);
    // Set before any window is built, so that one simulated camera is there. The case that asks
    // for device 5 counts on this for its "1 devices found".
    qputenv("VORLINEX_SIMULATED_VIDEO", "1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case that blocks the settings file leaves a folder of that name behind, which would
        // keep the next settings from being written. Where an ordinary file stands, this does
        // nothing and the write replaces its content.
        QDir(station.file(QStringLiteral("vorlinex.ini"))).removeRecursively();
        station.write(QStringLiteral("vorlinex.ini"), c.settings);
        // One capture per case, begun before the window is built, so that messages from the start
        // are included and those of other cases are not.
        LogCapture log;
        // Declared outside the block, because the window's callbacks append to it until the window
        // is gone.
        QStringList shown;
        {
            StationWindow made(station.programPath(), QStringList{}, power, clock);
            // Messages can come by two ways, as a box through the presenter or as an error
            // reported by the status object. Both end in the same list, so a case need not say
            // which way its message takes.
            made.window.setMessagePresenter([&](const QString &text) { shown << text; });
            QObject::connect(&made.status, &StationStatus::errorReported,
                             [&](const QString &text, const QString &) { shown << text; });
            made.createOtherWindows();
            made.window.show();
            const auto arrived = [&] {
                return std::ranges::any_of(shown, [&](const QString &text) { return text.contains(c.english); });
            };
            if (c.provoke) {
                const QString prompt =
                    QCoreApplication::translate("vorlinex::MainWindow", "Start Capture mit click auf die Kamera!");
                // The buttons are used only once the start is over. Here the test stops if that
                // does not happen, since a click would then say nothing about the message.
                ASSERT_TRUE(
                    test::waitUntil([&] { return made.window.statusText(StatusPanel::Activity) == prompt; }, 30000));
                c.provoke(made.window);
            }
            EXPECT_TRUE(test::waitUntil(arrived, 30000)) << shown.join(u'\n').toStdString();
            // as_const keeps the loop from detaching the list, which a range-for over a non-const
            // Qt container may do.
            for (const QString &text : std::as_const(shown))
                EXPECT_FALSE(text.contains(c.german)) << text.toStdString();
            // A capture the case started ends before the window goes.
            made.window.controls().captureToolbar->controls().stopButton->click();
        }
        // Read after the block, when the window has been destroyed and what it wrote on closing is
        // in the file as well.
        const QString logged = log.text();
        EXPECT_TRUE(logged.contains(c.german)) << logged.toStdString();
        EXPECT_FALSE(logged.contains(c.english)) << logged.toStdString();
    }
    qunsetenv("VORLINEX_SIMULATED_VIDEO");
}

// The file dialogs' filters: the one word among them in the interface's language.
TEST(FileFilters, AllFilesFollowsTheLanguage)
{
    struct Case {
        InterfaceLanguage language;
        const char *videoFilter;
    };
    const Case cases[] = {
        {InterfaceLanguage::German, "AVI Video (*.avi);;Alle(*.* (*.*)"},
        {InterfaceLanguage::English, "AVI Video (*.avi);;All files (*.*)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.videoFilter);
        // Installed before the filter is asked for, as the text is translated during the call; the
        // object lasts for one case.
        const InterfaceTranslations translations(c.language);
        EXPECT_EQ(qtFileFilter(kCaptureVideoFileFilter), QString::fromUtf8(c.videoFilter));
        // The picture filter has to begin alike in both languages, as format names and patterns
        // are not translated.
        EXPECT_TRUE(qtFileFilter(kPictureFileFilter).startsWith(QLatin1String("JPEG Bitmap (*.jpg);;GIF Bitmap")));
    }
}

// The help and a mistake on the command line, read with the translation installed as the program does.
TEST(CommandLineTexts, HelpNamesEveryOptionAndVariableInEitherLanguage)
{
    struct Case {
        InterfaceLanguage language;
        const char *usageStart;
        const char *mistake;
    };
    const Case cases[] = {
        {InterfaceLanguage::German, "Aufruf: vorlinex [--station ORDNER]", "unbekannte Option '--bogus'"},
        {InterfaceLanguage::English, "Usage: vorlinex [--station FOLDER]", "unknown option '--bogus'"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.usageStart);
        const InterfaceTranslations translations(c.language);
        const QString usage = usageText();
        EXPECT_TRUE(usage.startsWith(QLatin1String(c.usageStart))) << usage.toStdString();
        // Two names end in a space on purpose: without it "VORLINEX_FTP_PASSWORD" would also be
        // found inside "VORLINEX_FTP_PASSWORD_FILE", and a missing entry for the shorter variable
        // would go unnoticed. The same holds for the HTTP pair.
        for (const char *name :
             {"--station", "--language de|en|system", "START", "--help, -h", "--version", "VORLINEX_FTP_PASSWORD ",
              "VORLINEX_FTP_PASSWORD_FILE", "VORLINEX_HTTP_PASSWORD ", "VORLINEX_HTTP_PASSWORD_FILE",
              "VORLINEX_SIMULATED_VIDEO", "QTWEBENGINE_DISABLE_SANDBOX"})
            EXPECT_TRUE(usage.contains(QLatin1String(name))) << name;
        // The parser's message is translated as well, so it is checked under the same language as
        // the usage text.
        EXPECT_EQ(parseCommandLine({QStringLiteral("--bogus")}).error, QString::fromUtf8(c.mistake));
    }
}

// Qt's own buttons, as under the delete question: in the interface's language.
TEST(QtTexts, StandardButtonsFollowTheLanguage)
{
    struct Case {
        InterfaceLanguage language;
        const char *yes;
        const char *no;
        const char *cancel;
    };
    const Case cases[] = {
        {InterfaceLanguage::German, "&Ja", "&Nein", "Abbrechen"},
        {InterfaceLanguage::English, "&Yes", "&No", "Cancel"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.yes);
        const InterfaceTranslations translations(c.language);
        // Tells a Qt catalogue that could not be used from a wrong button text, before the buttons
        // themselves are compared.
        EXPECT_TRUE(translations.qtTextsInLanguage());
        // The box is built under the language of the case and not shown; its buttons have their
        // texts as soon as they are created. The ampersands in the expected texts mark the
        // shortcut letters.
        QMessageBox box(QMessageBox::Question, QStringLiteral("Vorlinex"), QStringLiteral("?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QString::fromUtf8(c.yes));
        EXPECT_EQ(box.button(QMessageBox::No)->text(), QString::fromUtf8(c.no));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QString::fromUtf8(c.cancel));
    }
}

} // namespace
