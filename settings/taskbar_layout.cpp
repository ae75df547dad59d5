/*
 * Loads and saves the tool bar layout as keys of one INI section. The bars are numbered from 1,
 * and each NameN value is itself the prefix of that bar's position keys, so a name has to be read
 * and checked before anything else about the bar. Loading drops single bad bars and fails only
 * when none is left; saving checks all names before it touches the file. Both directions build
 * their keys with the same helpers, which keeps them in step.
 */
#include "settings/taskbar_layout.h"

#include "base/ini_file.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace vorlinex {

namespace {

const QString kSection = u"Top"_s;

// The main window has a handful of tool bars; a larger count or row is a
// damaged file and must not make the loader search for thousands of keys
// or the window lay out thousands of rows.
constexpr int kMaxToolbars = 64;

QString nameKey(int number)
{
    return u"Name%1"_s.arg(number);
}
// For a bar named "Main" and the suffix ".Row" this gives "Main.Row".
QString barKey(const QString &name, const char *suffix)
{
    return name + QLatin1String(suffix);
}

// Tells a missing or malformed number from a real one, which a read with a default value cannot
// do. "-5" is accepted, "12px" and "0x10" are not.
std::optional<int> readStrictInteger(const IniFile &ini, const QString &key)
{
    bool ok = false;
    const int value = ini.readString(kSection, key, {}).toInt(&ok, 10);
    return ok ? std::optional<int>(value) : std::nullopt;
}

std::optional<ToolbarPlacement> readPlacement(const IniFile &ini, int number)
{
    ToolbarPlacement bar;
    bar.name = ini.readString(kSection, nameKey(number), {});
    if (!IniFile::isValidKeyName(bar.name))
        return std::nullopt;
    const auto row = readStrictInteger(ini, barKey(bar.name, ".Row"));
    const auto left = readStrictInteger(ini, barKey(bar.name, ".Left"));
    const auto top = readStrictInteger(ini, barKey(bar.name, ".Top"));
    const auto width = readStrictInteger(ini, barKey(bar.name, ".Width"));
    const auto height = readStrictInteger(ini, barKey(bar.name, ".Height"));
    // Rows run from 0 to 63. Left and top may be negative, and a missing ".Visible" below does not
    // reject the bar.
    if (!row || !left || !top || !width || !height || *row < 0 || *row >= kMaxToolbars)
        return std::nullopt;
    bar.row = *row;
    bar.left = *left;
    bar.top = *top;
    bar.width = *width;
    bar.height = *height;
    bar.visible = ini.readBool(kSection, barKey(bar.name, ".Visible"), true);
    return bar;
}

} // namespace

std::optional<ToolbarLayout> loadToolbarLayout(const QString &path)
{
    IniFile ini;
    if (!ini.load(path))
        return std::nullopt;
    // A negative count passes through min() unchanged; the loop then never runs and the result is
    // std::nullopt.
    const int count = std::min(ini.readInteger(kSection, u"ToolBarCount"_s, 0), kMaxToolbars);
    ToolbarLayout layout;
    for (int number = 1; number <= count; ++number) {
        // A rejected entry does not end the loop, so the bars numbered after it still load.
        if (auto bar = readPlacement(ini, number))
            layout.bars.push_back(*bar);
    }
    if (layout.bars.empty())
        return std::nullopt;
    // Every bar needs its row; a missing or too small count is widened.
    const int highestRow = std::max_element(layout.bars.begin(), layout.bars.end(), [](const auto &a, const auto &b) {
                               return a.row < b.row;
                           })->row;
    // With a highest row of 2, a stored 1 becomes 3 and a stored 500 becomes 64. The lower bound
    // cannot pass the upper one, because readPlacement() accepts no row above 63.
    layout.rowCount = std::clamp(ini.readInteger(kSection, u"RowCount"_s, 0), highestRow + 1, kMaxToolbars);
    return layout;
}

std::optional<QString> saveToolbarLayout(const ToolbarLayout &layout, const QString &path)
{
    QSet<QString> seen;
    for (const ToolbarPlacement &bar : layout.bars) {
        // Names that differ only in case count as duplicates.
        const QString folded = bar.name.toCaseFolded();
        if (!IniFile::isValidKeyName(bar.name) || seen.contains(folded))
            return u"'%1' ist kein gültiger Name einer Werkzeugleiste"_s.arg(bar.name);
        seen.insert(folded);
    }

    IniFile ini;
    if (!ini.load(path))
        return IniFile::cannotWriteMessage(path).german;
    // After a change from five bars to three, this code does not remove Name4 and Name5, but the
    // loader stops at the count and ignores them.
    ini.writeInteger(kSection, u"ToolBarCount"_s, int(layout.bars.size()));
    ini.writeInteger(kSection, u"RowCount"_s, layout.rowCount);
    int number = 1;
    for (const ToolbarPlacement &bar : layout.bars) {
        ini.writeString(kSection, nameKey(number++), bar.name);
        ini.writeInteger(kSection, barKey(bar.name, ".Row"), bar.row);
        ini.writeInteger(kSection, barKey(bar.name, ".Left"), bar.left);
        ini.writeInteger(kSection, barKey(bar.name, ".Top"), bar.top);
        ini.writeInteger(kSection, barKey(bar.name, ".Width"), bar.width);
        ini.writeInteger(kSection, barKey(bar.name, ".Height"), bar.height);
        ini.writeBool(kSection, barKey(bar.name, ".Visible"), bar.visible);
    }
    if (auto failed = ini.save(path))
        return failed->german;
    return std::nullopt;
}

} // namespace vorlinex
