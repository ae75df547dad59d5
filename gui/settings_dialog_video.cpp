// The Settings dialog's video group: the device list, the instance number,
// the format and input lists, the three device dialogs and the compressor's
// settings.

#include "base/event_pump.h"
#include "capture/recording_control.h"
#include "gui/compressor_dialog.h"
#include "gui/settings_dialog.h"
#include "gui/video_device_dialogs.h"
#include "sources/video_device_source.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QWindow>

namespace vorlinex {

void SettingsDialog::setVideoSource(VideoDeviceSource *source, std::function<void(const QString &)> reportError)
{
    video_ = source;
    reportVideoError_ = std::move(reportError);
    connectVideoGroup();
}

void SettingsDialog::connectVideoGroup()
{
    // Only a person's choice counts: lists filled in code change nothing.
    connect(VideoGeraet_AdvComboBox, &QComboBox::activated, this, &SettingsDialog::VideoGeraet_AdvComboBoxChange);
    connect(AdvComboBox2, &QComboBox::activated, this, &SettingsDialog::AdvComboBox2Change);
    connect(Edit4, &QLineEdit::textEdited, this,
            [this] { video_->selectDevice(VideoGeraet_AdvComboBox->currentIndex(), deviceInstance()); });
    connect(AdvButton1, &QPushButton::clicked, this, &SettingsDialog::AdvButton1Click);
    connect(AdvButton2, &QPushButton::clicked, this, &SettingsDialog::AdvButton2Click);
    connect(AdvButton3, &QPushButton::clicked, this, &SettingsDialog::AdvButton3Click);
}

int SettingsDialog::deviceInstance() const
{
    return Edit4->text().trimmed().toInt();
}

void SettingsDialog::fillDeviceList()
{
    video_->listDevices();
    {
        const QSignalBlocker block(VideoGeraet_AdvComboBox);
        VideoGeraet_AdvComboBox->clear();
        VideoGeraet_AdvComboBox->addItems(video_->deviceNames());
        VideoGeraet_AdvComboBox->setCurrentIndex(VideoGeraet_AdvComboBox->count() > 0 ? 0 : -1);
    }
    video_->selectDevice(0, deviceInstance());
    ShowVideoFormats();
}

void SettingsDialog::ShowVideoFormats()
{
    QString error;
    // Without a connection the lists are still read; only the live stream is missing.
    video_->Connect(error);
    // The device may post its first frames; nothing here depends on them.
    processPendingMessages();
    video_->readLists();
    {
        const QSignalBlocker block(ListBox1);
        ListBox1->clear();
        for (const StreamFormat &format : video_->formats())
            ListBox1->addItem(formatListText(format));
    }
    if (ListBox1->count() > 0)
        ListBox1->setCurrentRow(0);
    {
        const QSignalBlocker block(AdvComboBox2);
        AdvComboBox2->clear();
        AdvComboBox2->addItems(video_->inputs());
        AdvComboBox2->setCurrentIndex(video_->currentInput());
    }
    video_->Disconnect();
}

void SettingsDialog::VideoGeraet_AdvComboBoxChange(int index)
{
    settings_.savedVideoDevice = index;
    video_->selectDevice(index, deviceInstance());
    AdvButton1Click();
    ShowVideoFormats();
}

void SettingsDialog::AdvComboBox2Change(int index)
{
    // Routing acts on the live stream only.
    if (!video_->isConnected())
        return;
    QString error;
    if (!video_->routeInput(index, error))
        reportVideoError_(error);
}

void SettingsDialog::showForChosenDevice(const std::function<void(VideoDevice &)> &show)
{
    QString error;
    video_->Connect(error);
    if (auto device = video_->openChosen(error))
        show(*device);
    video_->Disconnect();
}

void SettingsDialog::AdvButton1Click()
{
    showForChosenDevice([this](VideoDevice &device) { showDeviceControlsDialog(device, this); });
}

void SettingsDialog::AdvButton2Click()
{
    showForChosenDevice([this](VideoDevice &device) { showDeviceFormatDialog(device, *video_, this); });
}

void SettingsDialog::AdvButton3Click()
{
    showForChosenDevice([this](VideoDevice &device) { showDeviceInputDialog(device, this); });
}

void SettingsDialog::AdvGlassButton1Click()
{
    // Recordings go on using the compressor of the list; only its settings change here.
    const QString code = compressorCodeAt(Videocodec_AdvComboBox->currentIndex());
    if (!hasCompressorOptions(code))
        return;
    // The compressor's dialog must not open behind this stay-on-top window.
    const bool wasOnTop = windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    setStayOnTop(false);
    const std::optional<CompressorOptions> changed = editCompressorOptions(
        Videocodec_AdvComboBox->currentText(), loadCompressorOptions(compressorOptionsFile_, code), this);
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
