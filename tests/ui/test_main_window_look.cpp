// What the main window shows beside the pictures: status panels that keep
// their whole text, the style menu, and the pictures on its buttons and
// windows.

#include "app/station_window.h"
#include "gui/eliding_label.h"
#include "support/qt_printing.h"
#include "support/recording_power_actions.h"
#include "support/temp_station.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStatusBar>
#include <QToolButton>

using namespace vorlinex;
using namespace vorlinex::test;

namespace {

const QString kLongText = QStringLiteral("Bereich selektieren der als Maske das Bild verdecken soll, mehrfache "
                                         "Selektionen mit gedrückter Strg-Taste, fertig mit Doppelklick");

TEST(ElidingLabel, ShowsWhatFitsEndingInAnEllipsisAndKeepsTheWholeText)
{
    struct Case {
        const char *what;
        QString text;
        int width;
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
        ElidingLabel label;
        label.resize(c.width, 20);
        label.setFullText(c.text);

        EXPECT_EQ(label.fullText(), c.text);
        EXPECT_EQ(label.toolTip(), c.text);
        EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width());
        if (c.cut) {
            EXPECT_TRUE(label.text().endsWith(QChar(0x2026))) << label.text().toStdString();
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
    label.show();
    label.setFullText(kLongText);
    ASSERT_NE(label.text(), kLongText);
    label.resize(2000, 20);
    EXPECT_EQ(label.text(), kLongText);
    label.resize(150, 20);
    EXPECT_NE(label.text(), kLongText);
}

class MainWindowLookTest : public ::testing::Test {
protected:
    void startStation(const QByteArray &settings = {})
    {
        QDir::setCurrent(station.path());
        station.write(QStringLiteral("vorlinex.ini"),
                      "[Kamera]\r\nAddr=about:blank\r\n[Program]\r\nHide=0\r\n" + settings);
        running = std::make_unique<StationWindow>(station.programPath(), QStringList{}, power, clock);
        window = &running->window;
        window->setMessagePresenter([](const QString &) {});
        running->createOtherWindows();
        window->show();
        ASSERT_TRUE(waitUntil([this] { return window->preparationDone(); }, 30000))
            << "the main window never got ready";
    }

    TempStation station;
    RecordingPowerActions power;
    SystemClock clock;
    std::unique_ptr<StationWindow> running;
    TForm1 *window = nullptr;
};

TEST_F(MainWindowLookTest, AStatusPanelTooNarrowForItsTextElidesItAndKeepsItWhole)
{
    ASSERT_NO_FATAL_FAILURE(startStation());
    window->showNormal();
    window->resize(700, 500);
    for (int panel = 0; panel < 3; ++panel) {
        SCOPED_TRACE(panel);
        window->setStatus(panel, kLongText);
        QCoreApplication::processEvents();
        auto *label = window->statusBar()->findChild<ElidingLabel *>(QStringLiteral("StatusPanel%1").arg(panel));
        ASSERT_NE(label, nullptr);

        EXPECT_EQ(window->statusText(panel), kLongText);
        EXPECT_EQ(label->toolTip(), kLongText);
        EXPECT_TRUE(label->text().endsWith(QChar(0x2026))) << label->text().toStdString();
        EXPECT_LE(label->geometry().right(), window->statusBar()->width()) << "the panel stays inside the window";
        window->setStatus(panel, QString());
    }
}

// The entries of the style menu that are checked, by their text.
QStringList checkedStyles(const TForm1 &window)
{
    QStringList checked;
    const auto *menuButton = window.findChild<QToolButton *>(QStringLiteral("Style_AdvGlowMenuButton"));
    for (const QAction *entry : menuButton->menu()->actions())
        if (entry->isCheckable() && entry->isChecked())
            checked << entry->text();
    return checked;
}

TEST_F(MainWindowLookTest, TheStyleMenuMarksTheStyleInUseFromTheSettingsFileAndAfterAChoice)
{
    ASSERT_NO_FATAL_FAILURE(startStation("[FormStyle]\r\nWert=9\r\n"));
    EXPECT_EQ(checkedStyles(*window), QStringList{QStringLiteral("Terminal")});

    auto *menuButton = window->findChild<QToolButton *>(QStringLiteral("Style_AdvGlowMenuButton"));
    const QList<QAction *> entries = menuButton->menu()->actions();
    ASSERT_EQ(entries.size(), 11);
    entries.at(4)->trigger();
    EXPECT_EQ(checkedStyles(*window), QStringList{QStringLiteral("Office 2003 Olive")}) << "one style at a time";
    EXPECT_EQ(window->settings().toolbarStyle, 4);
    EXPECT_EQ(menuButton->text(), QStringLiteral("Office Olive"));
}

} // namespace
