#pragma once

// The upload job's surroundings in a test: what it shows, as the windows
// would receive it, and the capture session it reads and tells.

#include "ftp/ftp_upload_job.h"

#include <QObject>
#include <QStringList>

#include <vector>

namespace vorlinex::test {

// The commands a test server got whose verb is one of these, in their order.
inline QStringList commandsAmong(const QStringList &commands, const QStringList &verbs)
{
    QStringList picked;
    for (const QString &c : commands) {
        if (verbs.contains(c.section(u' ', 0, 0)))
            picked << c;
    }
    return picked;
}

// What the job shows around it, as the windows would receive it.
struct RecordingView {
    explicit RecordingView(FtpUploadJob &job)
    {
        QObject::connect(&job, &FtpUploadJob::statusChanged, [this](const QString &text) { statusTexts << text; });
        QObject::connect(&job, &FtpUploadJob::lampChanged, [this](LampColor color) { lamps.push_back(color); });
        QObject::connect(&job, &FtpUploadJob::messageBoxRequested,
                         [this](const QString &text, const QString &caption) { boxes << caption + u'|' + text; });
        QObject::connect(&job, &FtpUploadJob::uploadButtonChanged, [this](const QString &caption, bool enabled) {
            buttonCaption = caption;
            buttonEnabled = enabled;
        });
        QObject::connect(&job, &FtpUploadJob::remoteDirectoryChanged, [this] { ++directoryChanges; });
    }

    QStringList statusTexts;
    std::vector<LampColor> lamps;
    QStringList boxes;
    QString buttonCaption = QStringLiteral("Upload");
    bool buttonEnabled = true;
    int directoryChanges = 0;
};

// The capture session as the job sees it: the count and stamp it names in its error lines.
struct SessionState final : FtpSessionLink {
    std::int32_t captureCount() const override { return count; }
    QString stampText() const override { return stamp; }
    void setUploadRunning(bool running) override { uploadRunning = running; }

    std::int32_t count = 3;
    QString stamp = QStringLiteral("16122026_095800");
    bool uploadRunning = false;
};

} // namespace vorlinex::test
