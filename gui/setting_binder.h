#pragma once

// Binds a window's controls to keys of the settings tables
// (settings/setting_keys.h): a control takes its key's range, shows its
// field on load(), and writes the field as it changes, before the window's
// own rule for that control runs. A state set in code counts as a change, as
// a window's paired controls rely on; load() changes nothing.

#include "settings/setting_keys.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

#include <functional>
#include <vector>

namespace vorlinex {

// A number field offers its key's range.
template <typename Field, typename Block, stored::Ranged Kind>
void setRangeFrom(Field *field, const Setting<Block, Kind> &setting)
{
    field->setRange(setting.kind.minimum, setting.kind.maximum);
}

// How a kind of control shows a field and tells a change (`changed`, with
// an argument of type `Signal`); a control that can tell "nothing chosen"
// says which changes count (`counts`).
template <typename Control>
struct ControlTraits;

template <>
struct ControlTraits<QCheckBox> {
    using Signal = bool;
    static constexpr auto changed = &QCheckBox::toggled;
    static void show(QCheckBox *box, bool on) { box->setChecked(on); }
};

template <>
struct ControlTraits<QSpinBox> {
    using Signal = int;
    static constexpr auto changed = &QSpinBox::valueChanged;
    static void show(QSpinBox *spin, int value) { spin->setValue(value); }
};

template <>
struct ControlTraits<QDoubleSpinBox> {
    using Signal = double;
    static constexpr auto changed = &QDoubleSpinBox::valueChanged;
    static void show(QDoubleSpinBox *spin, double value) { spin->setValue(value); }
};

template <>
struct ControlTraits<QTimeEdit> {
    using Signal = QTime;
    static constexpr auto changed = &QTimeEdit::timeChanged;
    static void show(QTimeEdit *edit, const QTime &time) { edit->setTime(time); }
};

template <>
struct ControlTraits<QLineEdit> {
    using Signal = const QString &;
    static constexpr auto changed = &QLineEdit::textChanged;
    static void show(QLineEdit *edit, const QString &text) { edit->setText(text); }
};

// A stored position beyond the list selects nothing; a list emptied in code
// keeps the stored position for the entries' return.
template <>
struct ControlTraits<QComboBox> {
    using Signal = int;
    static constexpr auto changed = &QComboBox::currentIndexChanged;
    static void show(QComboBox *list, int index) { list->setCurrentIndex(index < list->count() ? index : -1); }
    // A choice among an enumeration's values, listed in the enumeration's order.
    static void show(QComboBox *list, LanguageChoice choice) { show(list, static_cast<int>(choice)); }
    static bool counts(int index) { return index >= 0; }
};

template <>
struct ControlTraits<QListWidget> {
    using Signal = int;
    static constexpr auto changed = &QListWidget::currentRowChanged;
    static void show(QListWidget *list, int row) { list->setCurrentRow(row < list->count() ? row : -1); }
    static bool counts(int row) { return row >= 0; }
};

// Radio buttons whose ids are the SourceKind values; only a click counts.
template <>
struct ControlTraits<QButtonGroup> {
    using Signal = int;
    static constexpr auto changed = &QButtonGroup::idClicked;
    static void show(QButtonGroup *group, SourceKind kind)
    {
        if (QAbstractButton *button = group->button(static_cast<int>(kind)))
            button->setChecked(true);
    }
};

// A control without a rule of its own.
struct NoRule {
    template <typename Value>
    void operator()(const Value &) const
    {
    }
};

template <typename Block>
class SettingBinder {
public:
    // The changes are connected in `context`; the binder and the settings live as long as it.
    SettingBinder(Block &settings, QObject *context) : settings_(settings), context_(context) {}

    template <typename Control, typename Kind, typename Rule = NoRule>
    void bind(Control *control, const Setting<Block, Kind> &setting, Rule rule = {})
    {
        using Traits = ControlTraits<Control>;
        using Value = typename Setting<Block, Kind>::Value;
        if constexpr (stored::Ranged<Kind>)
            setRangeFrom(control, setting);
        QObject::connect(control, Traits::changed, context_, [this, &setting, rule](typename Traits::Signal value) {
            if constexpr (requires { Traits::counts(value); }) {
                if (!Traits::counts(value))
                    return;
            }
            setting.field(settings_) = static_cast<Value>(value);
            rule(value);
        });
        loaders_.push_back([this, control, &setting] {
            const QSignalBlocker block(control);
            Traits::show(control, setting.constField(settings_));
        });
    }

    // Every bound control shows its field; no rule runs.
    void load() const
    {
        for (const std::function<void()> &show : loaders_)
            show();
    }

private:
    Block &settings_;
    QObject *context_;
    std::vector<std::function<void()>> loaders_;
};

} // namespace vorlinex
