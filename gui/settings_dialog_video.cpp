// The Settings dialog's video group: the device list, the instance number,
// the format and input lists, the three device dialogs and the compressor's
// settings.

#include "base/event_pump.h"
#include "capture/recording_control.h"
#include "gui/compressor_dialog.h"
#include "gui/settings_dialog.h"
#include "gui/video_device_dialogs.h"
#include "sources/video_device_source.h"
#include "video/compressors.h"
#include "video/video_writer.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWindow>

#include <algorithm>

namespace vorlinex {

void SettingsDialog::setVideoSource(VideoDeviceSource *source, std::function<void(const TranslatedText &)> reportError)
{
    video_ = source;
    reportVideoError_ = std::move(reportError);
    connectVideoGroup();
}

void SettingsDialog::connectVideoGroup()
{
    // Only a person's choice counts: lists filled in code change nothing.
    connect(ui_.videoDeviceCombo, &QComboBox::activated, this, &SettingsDialog::chooseVideoDevice);
    connect(ui_.inputCombo, &QComboBox::activated, this, &SettingsDialog::onInputChosen);
    connect(ui_.deviceInstanceEdit, &QLineEdit::textEdited, this,
            [this] { video_->selectDevice(ui_.videoDeviceCombo->currentIndex(), deviceInstance()); });
    connect(ui_.deviceControlsButton, &QPushButton::clicked, this, &SettingsDialog::showDeviceControls);
    connect(ui_.deviceFormatButton, &QPushButton::clicked, this, &SettingsDialog::showDeviceFormat);
    connect(ui_.deviceInputButton, &QPushButton::clicked, this, &SettingsDialog::showDeviceInput);
}

int SettingsDialog::deviceInstance() const
{
    return ui_.deviceInstanceEdit->text().trimmed().toInt();
}

void SettingsDialog::fillDeviceList()
{
    video_->listDevices();
    {
        const QSignalBlocker block(ui_.videoDeviceCombo);
        ui_.videoDeviceCombo->clear();
        ui_.videoDeviceCombo->addItems(video_->deviceNames());
        ui_.videoDeviceCombo->setCurrentIndex(ui_.videoDeviceCombo->count() > 0 ? 0 : -1);
    }
    video_->selectDevice(0, deviceInstance());
    showVideoFormats();
}

void SettingsDialog::showVideoFormats()
{
    TranslatedText error;
    // Without a connection the lists are still read; only the live stream is missing.
    video_->connectDevice(error);
    // The device may post its first frames; nothing here depends on them.
    processPendingMessages();
    video_->readLists();
    {
        const QSignalBlocker block(ui_.formatList);
        ui_.formatList->clear();
        for (const StreamFormat &format : video_->formats())
            ui_.formatList->addItem(formatListText(format));
    }
    if (ui_.formatList->count() > 0)
        ui_.formatList->setCurrentRow(0);
    // The compressors a device offers can differ: every device starts
    // uncompressed, as the list's first entry.
    fillCompressorList();
    ui_.compressorCombo->setCurrentIndex(0);
    {
        const QSignalBlocker block(ui_.inputCombo);
        ui_.inputCombo->clear();
        ui_.inputCombo->addItems(video_->inputs());
        ui_.inputCombo->setCurrentIndex(video_->currentInput());
    }
    video_->disconnectDevice();
}

void SettingsDialog::fillCompressorList()
{
    const QSignalBlocker block(ui_.compressorCombo);
    ui_.compressorCombo->clear();
    ui_.compressorCombo->addItems(compressorList(installedCompressorNames()).names);
    ui_.compressorCombo->setCurrentIndex(-1);
}

void SettingsDialog::chooseVideoDevice(int index)
{
    settings_.savedVideoDevice = index;
    video_->selectDevice(index, deviceInstance());
    showDeviceControls();
    showVideoFormats();
}

void SettingsDialog::onInputChosen(int index)
{
    // Routing acts on the live stream only.
    if (!video_->isConnected())
        return;
    TranslatedText error;
    if (!video_->routeInput(index, error))
        reportVideoError_(error);
}

void SettingsDialog::showForChosenDevice(const std::function<void(VideoDevice &)> &show)
{
    TranslatedText error;
    video_->connectDevice(error);
    if (auto device = video_->openChosen(error))
        show(*device);
    video_->disconnectDevice();
}

void SettingsDialog::showDeviceControls()
{
    showForChosenDevice([this](VideoDevice &device) { showDeviceControlsDialog(device, this); });
}

void SettingsDialog::showDeviceFormat()
{
    std::optional<StreamRequest> applied;
    showForChosenDevice([&](VideoDevice &device) { applied = showDeviceFormatDialog(device, *video_, this); });
    if (!applied)
        return;
    // The format list's entry is applied again at every OK and capture start,
    // and it is what the settings file keeps: the dialog's choice lasts only
    // as that entry.
    const std::vector<StreamFormat> &formats = video_->formats();
    const auto entry = std::find_if(formats.begin(), formats.end(), [&](const StreamFormat &format) {
        return format.pixelFormat == applied->pixelFormat && format.maxWidth == applied->width
            && format.maxHeight == applied->height;
    });
    if (entry != formats.end())
        ui_.formatList->setCurrentRow(int(entry - formats.begin()));
    else
        showMessage_(translatedText(tr,
                                    QT_TR_NOOP("Das gewählte Format steht nicht in der Format-Liste: es gilt nur "
                                               "bis zum nächsten OK oder Capture-Start.")));
}

void SettingsDialog::showDeviceInput()
{
    showForChosenDevice([this](VideoDevice &device) { showDeviceInputDialog(device, this); });
}

bool SettingsDialog::recordsAnyH264() const
{
    return recordsH264(settings_.picture.videoName) || recordsH264(settings_.picture.captureVideoName);
}

void SettingsDialog::showH264Note()
{
    ui_.h264NoteLabel->setVisible(recordsAnyH264());
}

void SettingsDialog::editCompressorSettings()
{
    // Recordings go on using the compressor of the list; only its settings change here.
    const bool h264 = recordsAnyH264();
    const QString code = h264 ? kH264Code : compressorCodeAt(ui_.compressorCombo->currentIndex());
    if (!hasCompressorOptions(code))
        return;
    // The compressor's dialog must not open behind this stay-on-top window.
    const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    setStayOnTop(false);
    const std::optional<CompressorOptions> changed =
        editCompressorOptions(h264 ? QStringLiteral("H.264") : ui_.compressorCombo->currentText(), code,
                              loadCompressorOptions(compressorOptionsFile_, code), this);
    if (changed) {
        if (auto failed = saveCompressorOptions(compressorOptionsFile_, code, *changed))
            showMessage_(*failed);
    }
    setStayOnTop(wasOnTop);
}

void SettingsDialog::setStayOnTop(bool onTop)
{
    // A changed widget flag makes a new native window, hidden until shown again, under the open
    // modal loop; the window system's window takes the flag in place instead.
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    overrideWindowFlags(flags);
    if (QWindow *window = windowHandle())
        window->setFlags(flags);
}

} // namespace vorlinex
