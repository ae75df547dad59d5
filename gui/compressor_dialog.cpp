#include "gui/compressor_dialog.h"

#include "gui/station_icon.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace vorlinex {

std::optional<CompressorOptions> editCompressorOptions(const QString &compressorName, const CompressorOptions &options,
                                                       QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("compressorDialog"));
    dialog.setWindowTitle(QStringLiteral("Kompressor einstellen"));
    dialog.setWindowIcon(stationIcon());

    auto *name = new QLabel(compressorName, &dialog);
    name->setObjectName(QStringLiteral("compressorName"));
    const QString hint = QStringLiteral("1 = beste Qualität, 31 = kleinste Datei");
    auto *slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setObjectName(QStringLiteral("qualitySlider"));
    auto *spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("qualitySpin"));
    slider->setRange(kBestCompressorQuality, kLowestCompressorQuality);
    slider->setToolTip(hint);
    spin->setRange(kBestCompressorQuality, kLowestCompressorQuality);
    spin->setToolTip(hint);
    slider->setValue(options.quality);
    spin->setValue(options.quality);
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);

    auto *qualityRow = new QWidget(&dialog);
    auto *qualityLayout = new QHBoxLayout(qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->addWidget(slider, 1);
    qualityLayout->addWidget(spin);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *form = new QFormLayout(&dialog);
    form->addRow(name);
    form->addRow(QStringLiteral("Qualität"), qualityRow);
    form->addRow(buttons);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    CompressorOptions changed = options;
    changed.quality = spin->value();
    return changed;
}

} // namespace vorlinex
