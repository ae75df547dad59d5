// The eleven looks of the main window keep every text readable: each colour
// that text is drawn in stands out from the colour it is drawn on.

#include "gui/toolbar_styles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace vorlinex;

namespace {

// WCAG 2: relative luminance of an sRGB colour, and the contrast ratio of two.
double luminance(const QColor &color)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(ToolbarStyles, EveryTextColourHasAtLeastNormalTextContrastOnItsBackground)
{
    struct Pair {
        const char *name;
        QPalette::ColorRole text;
        QPalette::ColorRole background;
    };
    const Pair pairs[] = {
        {"WindowText on Window", QPalette::WindowText, QPalette::Window},
        {"ButtonText on Button", QPalette::ButtonText, QPalette::Button},
        {"Text on Base", QPalette::Text, QPalette::Base},
        {"HighlightedText on Highlight", QPalette::HighlightedText, QPalette::Highlight},
    };
    for (int number = 0; number < kToolbarStyleCount; ++number) {
        const ToolbarStyle *style = toolbarStyle(number);
        ASSERT_NE(style, nullptr);
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            for (const Pair &pair : pairs) {
                const QColor text = style->palette.color(group, pair.text);
                const QColor background = style->palette.color(group, pair.background);
                EXPECT_GE(contrast(text, background), 4.5)
                    << style->menuEntry.toStdString() << ", " << pair.name << ": " << text.name().toStdString()
                    << " on " << background.name().toStdString() << (group == QPalette::Active ? "" : " (inactive)");
            }
        }
    }
}

} // namespace
