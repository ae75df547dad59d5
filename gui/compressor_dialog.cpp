/*
 * Edits one number of a compressor's options in a modal dialog. The code first picks a scale,
 * which carries the range, the hint and the option field concerned, so the rest of the dialog is
 * the same for both scales. Slider and spin box mirror each other, and the caller's options are
 * never altered: OK returns a changed copy.
 */
#include "gui/compressor_dialog.h"

#include "gui/station_icon.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace vorlinex {

namespace {

// The one value a compressor's settings hold, on its own scale.
struct QualityScale {
    // The names rank quality, not size: best is the smaller number and the range's lower end,
    // lowest the larger.
    int best;
    int lowest;
    // Source text, only marked for translation here; it is translated when the dialog is built,
    // under the same context.
    const char *hint;
    // Names the field to read and write, so the dialog needs no second test of the code.
    int CompressorOptions::*value;
};

// Every code other than kH264Code gets the quality scale, an unknown or empty one included.
QualityScale qualityScale(const QString &code)
{
    if (code == kH264Code)
        return {kBestH264Crf, kLowestH264Crf,
                QT_TRANSLATE_NOOP("vorlinex::CompressorDialog", "0 = verlustfrei, 51 = kleinste Datei"),
                &CompressorOptions::crf};
    return {kBestCompressorQuality, kLowestCompressorQuality,
            QT_TRANSLATE_NOOP("vorlinex::CompressorDialog", "1 = beste Qualität, 31 = kleinste Datei"),
            &CompressorOptions::quality};
}

} // namespace

std::optional<CompressorOptions> editCompressorOptions(const QString &compressorName, const QString &code,
                                                       const CompressorOptions &options, QWidget *parent)
{
    const QualityScale scale = qualityScale(code);
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("compressorDialog"));
    dialog.setWindowTitle(QCoreApplication::translate("vorlinex::CompressorDialog", "Kompressor einstellen"));
    dialog.setWindowIcon(stationIcon());

    auto *name = new QLabel(compressorName, &dialog);
    name->setObjectName(QStringLiteral("compressorName"));
    const QString hint = QCoreApplication::translate("vorlinex::CompressorDialog", scale.hint);
    auto *slider = new QSlider(Qt::Horizontal, &dialog);
    slider->setObjectName(QStringLiteral("qualitySlider"));
    auto *spin = new QSpinBox(&dialog);
    spin->setObjectName(QStringLiteral("qualitySpin"));
    // The ranges come before the values, since both widgets clamp to them and would cut a value to
    // their default range.
    slider->setRange(scale.best, scale.lowest);
    slider->setToolTip(hint);
    spin->setRange(scale.best, scale.lowest);
    spin->setToolTip(hint);
    slider->setValue(options.*scale.value);
    spin->setValue(options.*scale.value);
    // The two connections do not run in circles, as setting an unchanged value emits nothing: the
    // slider moves to 20, the spin box follows, and its call back finds the slider at 20 already.
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);

    auto *qualityRow = new QWidget(&dialog);
    auto *qualityLayout = new QHBoxLayout(qualityRow);
    qualityLayout->setContentsMargins(0, 0, 0, 0);
    qualityLayout->addWidget(slider, 1);
    qualityLayout->addWidget(spin);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QCoreApplication::translate("vorlinex::CompressorDialog", "Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto *form = new QFormLayout(&dialog);
    form->addRow(name);
    form->addRow(QCoreApplication::translate("vorlinex::CompressorDialog", "Qualität"), qualityRow);
    form->addRow(buttons);

    // Escape and the window's close button count as rejected too.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Starting from a copy keeps the fields this scale does not touch. An initial value outside
    // the range comes back clamped, even if nobody moved it.
    CompressorOptions changed = options;
    changed.*scale.value = spin->value();
    return changed;
}

} // namespace vorlinex
