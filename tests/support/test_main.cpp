// One main for every suite: the core suites need a QGuiApplication (fonts,
// images, timers), the window suites a QApplication.
#include <gtest/gtest.h>

#ifdef VORLINEX_WIDGET_TESTS
#include "gui/web_page_source.h"

#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

int main(int argc, char **argv)
{
#ifdef VORLINEX_WIDGET_TESTS
    // The windows draw as the program draws them.
    vorlinex::WebPageSource::chooseRendering();
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
