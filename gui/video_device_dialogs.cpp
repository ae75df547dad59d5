#include "gui/video_device_dialogs.h"

#include "sources/video_device.h"
#include "sources/video_device_source.h"

#include <QCheckBox>
#include <QComboBox>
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

QString dialogTitle(const QString &scope, const VideoDevice &device)
{
    return scope + QStringLiteral(" - ") + device.entry().card;
}

// A refused setting is told in the dialog's own status line, so that the dialog stays usable.
void showRefusal(QLabel *status, bool ok, const QString &error)
{
    status->setText(ok ? QString() : error);
}

QWidget *controlEditor(VideoDevice &device, const DeviceControl &control, QLabel *status, QWidget *parent)
{
    auto apply = [&device, id = control.id, status](int value) {
        QString error;
        showRefusal(status, device.setControl(id, value, error), error);
    };
    switch (control.kind) {
    case DeviceControl::Kind::Integer: {
        auto *row = new QWidget(parent);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *slider = new QSlider(Qt::Horizontal, row);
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
        for (int i = 0; i < control.menu.size(); ++i) {
            if (!control.menu[i].isEmpty())
                list->addItem(control.menu[i], i);
        }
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
    const double rate = interval.numerator ? double(interval.denominator) / interval.numerator : 0.0;
    return QLocale::system().toString(rate, 'g', 4) + QStringLiteral(" Bilder/s");
}

} // namespace

void showDeviceControlsDialog(VideoDevice &device, QWidget *parent)
{
    const std::vector<DeviceControl> controls = device.controls();
    if (controls.empty())
        return;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VideoDialog"));
    dialog.setWindowTitle(dialogTitle(QStringLiteral("Video Dialog"), device));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *status = new QLabel(&dialog);
    status->setObjectName(QStringLiteral("status"));
    status->setWordWrap(true);
    for (const DeviceControl &control : controls) {
        QWidget *editor = controlEditor(device, control, status, &dialog);
        editor->setObjectName(QStringLiteral("control_%1").arg(control.id, 0, 16));
        form->addRow(control.kind == DeviceControl::Kind::Button ? QString() : control.name, editor);
    }
    layout->addLayout(form);
    layout->addWidget(status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

void showDeviceFormatDialog(VideoDevice &device, VideoDeviceSource &source, QWidget *parent)
{
    const std::vector<StreamFormat> formats = device.formats();
    if (formats.empty())
        return;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VideoFormatDialog"));
    dialog.setWindowTitle(dialogTitle(QStringLiteral("Video Format"), device));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *formatList = new QComboBox(&dialog);
    formatList->setObjectName(QStringLiteral("format"));
    auto *sizeList = new QComboBox(&dialog);
    sizeList->setObjectName(QStringLiteral("size"));
    auto *rateList = new QComboBox(&dialog);
    rateList->setObjectName(QStringLiteral("rate"));
    form->addRow(QStringLiteral("Format"), formatList);
    form->addRow(QStringLiteral("Größe"), sizeList);
    form->addRow(QStringLiteral("Bildrate"), rateList);
    layout->addLayout(form);
    auto *status = new QLabel(&dialog);
    status->setWordWrap(true);
    layout->addWidget(status);

    std::uint32_t currentFormat = 0;
    int currentWidth = 0;
    int currentHeight = 0;
    device.currentFormat(currentFormat, currentWidth, currentHeight);
    for (const StreamFormat &format : formats) {
        formatList->addItem(format.name.isEmpty() ? QStringLiteral("?") : format.name, format.pixelFormat);
        if (format.pixelFormat == currentFormat)
            formatList->setCurrentIndex(formatList->count() - 1);
    }
    auto fillRates = [&] {
        rateList->clear();
        const auto size = sizeList->currentData().toSize();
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
        fillRates();
    };
    fillSizes();
    QObject::connect(formatList, &QComboBox::currentIndexChanged, &dialog, fillSizes);
    QObject::connect(sizeList, &QComboBox::currentIndexChanged, &dialog, fillRates);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        const QSize size = sizeList->currentData().toSize();
        const QSize rate = rateList->currentData().toSize();
        StreamRequest wanted{formatList->currentData().toUInt(),
                             size.width(),
                             size.height(),
                             {std::uint32_t(rate.width()), std::uint32_t(rate.height())}};
        QString error;
        if (source.applyStreamRequest(wanted, error))
            dialog.accept();
        else
            status->setText(error);
    });
    layout->addWidget(buttons);
    dialog.exec();
}

void showDeviceInputDialog(VideoDevice &device, QWidget *parent)
{
    const QStringList inputs = device.inputs();
    const QStringList standards = device.standards();
    if (inputs.size() < 2 && standards.isEmpty())
        return;
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("VideoInOutDialog"));
    dialog.setWindowTitle(dialogTitle(QStringLiteral("Video In/Out"), device));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *status = new QLabel(&dialog);
    status->setWordWrap(true);
    auto *inputList = new QComboBox(&dialog);
    inputList->setObjectName(QStringLiteral("input"));
    inputList->addItems(inputs);
    inputList->setCurrentIndex(device.currentInput());
    QObject::connect(inputList, &QComboBox::activated, &dialog, [&device, status](int index) {
        QString error;
        showRefusal(status, device.setInput(index, error), error);
    });
    form->addRow(QStringLiteral("Eingang"), inputList);
    if (!standards.isEmpty()) {
        auto *standardList = new QComboBox(&dialog);
        standardList->setObjectName(QStringLiteral("standard"));
        standardList->addItems(standards);
        standardList->setCurrentIndex(device.currentStandard());
        QObject::connect(standardList, &QComboBox::activated, &dialog, [&device, status](int index) {
            QString error;
            showRefusal(status, device.setStandard(index, error), error);
        });
        form->addRow(QStringLiteral("Videonorm"), standardList);
    }
    layout->addLayout(form);
    layout->addWidget(status);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.exec();
}

} // namespace vorlinex
