/*
 * Builds three modal dialogs out of what a video device reports and sends the choices back.
 * Controls, input and video standard go to the device the moment they change, while the stream
 * format is collected first and goes to the source on OK. The show functions return early if there
 * is nothing to choose, and otherwise fill a shared frame and block in exec(). Because of that
 * blocking, the slots may hold references to locals of the function that opened the dialog.
 */
#include "gui/video_device_dialogs.h"

#include "sources/video_device.h"
#include "sources/video_device_source.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace vorlinex {

namespace {

// What the three device dialogs share: a form, the status line that tells a
// refused setting, and the buttons, of which the closing one just closes.
struct DeviceDialog {
    // The widgets and layouts belong to the dialog member and are deleted with it; the pointers
    // beside it only give access.
    DeviceDialog(const QString &objectName, const QString &scope, const VideoDevice &device,
                 QDialogButtonBox::StandardButtons buttonSet, QWidget *parent)
        : dialog(parent)
    {
        dialog.setObjectName(objectName);
        dialog.setWindowTitle(scope + QStringLiteral(" - ") + device.entry().card);
        auto *layout = new QVBoxLayout(&dialog);
        form = new QFormLayout;
        layout->addLayout(form);
        status = new QLabel(&dialog);
        status->setObjectName(QStringLiteral("status"));
        status->setWordWrap(true);
        layout->addWidget(status);
        buttons = new QDialogButtonBox(buttonSet, &dialog);
        // Close and Cancel both carry the reject role, so this serves both. OK does nothing until
        // a dialog connects accepted itself.
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
    }

    QDialog dialog;
    QFormLayout *form;
    QLabel *status;
    QDialogButtonBox *buttons;
};

// A refused setting is told in the dialog's own status line, so that the dialog stays usable.
void showRefusal(QLabel *status, bool ok, const TranslatedText &error)
{
    // An accepted setting empties the line, so that an earlier refusal does not stay on show.
    status->setText(ok ? QString() : error.shown);
}

// Builds the widget that fits the control's kind and connects it to write changes to the device.
// Starting values are set before connecting, or under a signal that only a person's choice raises,
// so opening the dialog writes nothing. The slots keep `device` and `status`, which must stay
// alive as long as the widget is in use.
QWidget *controlEditor(VideoDevice &device, const DeviceControl &control, QLabel *status, QWidget *parent)
{
    auto apply = [&device, id = control.id, status](int value) {
        TranslatedText error;
        // The error goes in by reference, so it is read after setControl has run, whatever order
        // the arguments are evaluated in.
        showRefusal(status, device.setControl(id, value, error), error);
    };
    switch (control.kind) {
    case DeviceControl::Kind::Integer: {
        auto *row = new QWidget(parent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *slider = new QSlider(Qt::Horizontal, row);
        // The range comes before the value, because a slider clamps to its range: with Qt's
        // default of 0 to 99, a value of 128 would become 99.
        slider->setRange(control.minimum, control.maximum);
        slider->setSingleStep(control.step);
        slider->setValue(control.value);
        auto *value = new QLabel(QString::number(control.value), row);
        value->setMinimumWidth(40);
        layout->addWidget(slider, 1);
        layout->addWidget(value);
        QObject::connect(slider, &QSlider::valueChanged, row, [apply, value](int v) {
            value->setText(QString::number(v));
            apply(v);
        });
        return row;
    }
    case DeviceControl::Kind::Boolean: {
        auto *box = new QCheckBox(parent);
        box->setChecked(control.value != 0);
        QObject::connect(box, &QCheckBox::toggled, box, [apply](bool on) { apply(on ? 1 : 0); });
        return box;
    }
    case DeviceControl::Kind::Menu: {
        auto *list = new QComboBox(parent);
        // Empty names are left out, so the position in the list can differ from the menu index,
        // which is kept as item data. With "Off", "" and "60 Hz" the last one stands at position 1
        // but sends 2.
        for (int i = 0; i < control.menu.size(); ++i) {
            if (!control.menu[i].isEmpty())
                list->addItem(control.menu[i], i);
        }
        // A value without an entry gives -1, which leaves nothing selected.
        list->setCurrentIndex(list->findData(control.value));
        QObject::connect(list, &QComboBox::activated, list,
                         [apply, list](int index) { apply(list->itemData(index).toInt()); });
        return list;
    }
    case DeviceControl::Kind::Button: {
        auto *button = new QPushButton(control.name, parent);
        QObject::connect(button, &QPushButton::clicked, button, [apply] { apply(1); });
        return button;
    }
    }
    return nullptr;
}

QString intervalText(const FrameInterval &interval)
{
    // The interval is the time per frame, so the rate is its reciprocal: 1001/30000 gives 29.97. A
    // zero numerator is shown as 0 instead of being divided by.
    const double rate = interval.numerator ? double(interval.denominator) / interval.numerator : 0.0;
    return QLocale::system().toString(rate, 'g', 4)
        + QCoreApplication::translate("vorlinex::VideoDeviceDialogs", " Bilder/s");
}

} // namespace

void showDeviceControlsDialog(VideoDevice &device, QWidget *parent)
{
    const std::vector<DeviceControl> controls = device.controls();
    if (controls.empty())
        return;
    DeviceDialog d(QStringLiteral("VideoDialog"),
                   QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Video Dialog"), device,
                   QDialogButtonBox::Close, parent);
    for (const DeviceControl &control : controls) {
        QWidget *editor = controlEditor(device, control, d.status, &d.dialog);
        editor->setObjectName(QStringLiteral("control_%1").arg(control.id, 0, 16));
        // A button carries its name itself, so its row gets no label.
        d.form->addRow(control.kind == DeviceControl::Kind::Button ? QString() : control.name, editor);
    }
    d.dialog.exec();
}

std::optional<StreamRequest> showDeviceFormatDialog(VideoDevice &device, VideoDeviceSource &source, QWidget *parent)
{
    const std::vector<StreamFormat> formats = device.formats();
    if (formats.empty())
        return std::nullopt;
    DeviceDialog d(QStringLiteral("VideoFormatDialog"),
                   QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Video Format"), device,
                   QDialogButtonBox::Ok | QDialogButtonBox::Cancel, parent);
    QDialog &dialog = d.dialog;
    auto *formatList = new QComboBox(&dialog);
    formatList->setObjectName(QStringLiteral("format"));
    auto *sizeList = new QComboBox(&dialog);
    sizeList->setObjectName(QStringLiteral("size"));
    auto *rateList = new QComboBox(&dialog);
    rateList->setObjectName(QStringLiteral("rate"));
    d.form->addRow(QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Format"), formatList);
    d.form->addRow(QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Größe"), sizeList);
    d.form->addRow(QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Bildrate"), rateList);

    std::uint32_t currentFormat = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    device.currentFormat(currentFormat, currentWidth, currentHeight);
    // The device's present format is selected before the sizes are read, since fillSizes asks for
    // those of the selected format. Without a match the first entry stays selected.
    for (const StreamFormat &format : formats) {
        formatList->addItem(format.name.isEmpty() ? QStringLiteral("?") : format.name, format.pixelFormat);
        if (format.pixelFormat == currentFormat)
            formatList->setCurrentIndex(formatList->count() - 1);
    }
    auto fillRates = [&] {
        rateList->clear();
        const auto size = sizeList->currentData().toSize();
        // The QSize only carries the fraction through the item data, numerator as width and
        // denominator as height: 1/30 becomes 1 x 30. The OK slot takes it apart again the same
        // way.
        for (const FrameInterval &interval :
             device.frameIntervals(formatList->currentData().toUInt(), size.width(), size.height()))
            rateList->addItem(intervalText(interval), QSize(int(interval.numerator), int(interval.denominator)));
    };
    auto fillSizes = [&] {
        sizeList->clear();
        for (const auto &[w, h] : device.frameSizes(formatList->currentData().toUInt())) {
            sizeList->addItem(QStringLiteral("%1x%2").arg(w).arg(h), QSize(w, h));
            if (w == currentWidth && h == currentHeight)
                sizeList->setCurrentIndex(sizeList->count() - 1);
        }
        // Needed for the first fill, when the size list is not connected yet. Later the list's own
        // signal fills the rates during the rebuild as well; fillRates clears first, so nothing is
        // listed twice.
        fillRates();
    };
    fillSizes();
    QObject::connect(formatList, &QComboBox::currentIndexChanged, &dialog, fillSizes);
    QObject::connect(sizeList, &QComboBox::currentIndexChanged, &dialog, fillRates);

    // Stays empty unless the source accepts the request. A refusal leaves the dialog open for
    // another choice, and Cancel then still returns nothing.
    std::optional<StreamRequest> applied;
    QObject::connect(d.buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QSize size = sizeList->currentData().toSize();
        const QSize rate = rateList->currentData().toSize();
        StreamRequest wanted{formatList->currentData().toUInt(),
                             size.width(),
                             size.height(),
                             {std::uint32_t(rate.width()), std::uint32_t(rate.height())}};
        TranslatedText error;
        if (source.applyStreamRequest(wanted, error)) {
            applied = wanted;
            dialog.accept();
        } else {
            d.status->setText(error.shown);
        }
    });
    dialog.exec();
    return applied;
}

void showDeviceInputDialog(VideoDevice &device, QWidget *parent)
{
    const QStringList inputs = device.inputs();
    const QStringList standards = device.standards();
    // One input and no standard leaves nothing to choose; a single input is still listed if there
    // are standards.
    if (inputs.size() < 2 && standards.isEmpty())
        return;
    DeviceDialog d(QStringLiteral("VideoInOutDialog"),
                   QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Video In/Out"), device,
                   QDialogButtonBox::Close, parent);
    QLabel *status = d.status;
    auto *inputList = new QComboBox(&d.dialog);
    inputList->setObjectName(QStringLiteral("input"));
    inputList->addItems(inputs);
    inputList->setCurrentIndex(device.currentInput());
    // The entries stand in the device's order, so the list position is the input's index. Unlike
    // currentIndexChanged, activated is not raised by the preselection in code.
    QObject::connect(inputList, &QComboBox::activated, &d.dialog, [&device, status](int index) {
        TranslatedText error;
        showRefusal(status, device.setInput(index, error), error);
    });
    d.form->addRow(QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Eingang"), inputList);
    if (!standards.isEmpty()) {
        auto *standardList = new QComboBox(&d.dialog);
        standardList->setObjectName(QStringLiteral("standard"));
        standardList->addItems(standards);
        standardList->setCurrentIndex(device.currentStandard());
        QObject::connect(standardList, &QComboBox::activated, &d.dialog, [&device, status](int index) {
            TranslatedText error;
            showRefusal(status, device.setStandard(index, error), error);
        });
        d.form->addRow(QCoreApplication::translate("vorlinex::VideoDeviceDialogs", "Videonorm"), standardList);
    }
    d.dialog.exec();
}

} // namespace vorlinex
