#include "ftp/ftp_upload_job.h"

#include "base/ini_file.h"
#include "base/station_log.h"
#include "base/atomic_file.h"
#include "base/event_pump.h"
#include "ftp/internet_online.h"

#include <QFile>
#include <QFileInfo>

namespace vorlinex {

namespace {

constexpr int kReadinessRetryMs = 10000;
constexpr int kReadinessAfterClickMs = 3000;

const QString kUpload = QStringLiteral("Upload");
const QString kAbortUpload = QStringLiteral("Abort Upload");

} // namespace

FtpUploadJob::FtpUploadJob(FtpSettings &settings, FtpStationState station, FtpJobView &view,
                           const QString &programPath, QObject *parent)
    : QObject(parent), settings_(settings), station_(station), view_(view),
      errorLogPath_(programPath + QStringLiteral("FTP_Error.log")), internetOnline_(InternetOnline),
      thread_(std::make_unique<TMyOwnThread>(*this))
{
}

FtpUploadJob::~FtpUploadJob() = default;

FtpLogin FtpUploadJob::loginValues() const
{
    return FtpLogin{settings_.server, settings_.user, FtpPassword, settings_.passive};
}

void FtpUploadJob::Connect_ButtonClick()
{
    if (settings_.thread)
        thread_->Execute();
    else
        FTP_Execute();
}

void FtpUploadJob::FTP_Execute()
{
    runJob(Variant::Foreground);
}

void FtpUploadJob::runJob(Variant variant)
{
    if (settings_.password.isEmpty()) {
        view_.showMessageBox(QStringLiteral("It`s Emty !"), QStringLiteral("Password Error!"));
        return;
    }
    const bool foreground = variant == Variant::Foreground;
    if (foreground)
        station_.FtpBusy = true;
    jobRunning_ = true;
    view_.setUploadButton(kUpload, false);

    if (!foreground)
        IdFTP1.setLogin(loginValues());
    std::optional<QString> connectionError;
    if (!IdFTP1.Connected()) {
        if (foreground) {
            IdFTP1.setLogin(loginValues());
        } else if (!settings_.directory.startsWith(QLatin1Char('/'))) {
            settings_.directory.prepend(QLatin1Char('/'));
            view_.remoteDirectoryChanged();
        }
        connectionError = IdFTP1.connectTo(settings_.directory);
    }

    if (IdFTP1.Connected()) {
        // While the files go, the button stops them.
        view_.setUploadButton(kAbortUpload, true);
        transferFiles();
        if (settings_.autoQuit && IdFTP1.Connected()) {
            if (IdFTP1.Transferring())
                IdFTP1.abortTransfer();
            IdFTP1.quit();
        }
    }

    view_.setUploadButton(kUpload, true);
    processPendingMessages();
    if (connectionError)
        logConnectionError(variant, *connectionError);
    jobRunning_ = false;
    if (foreground)
        station_.FtpBusy = false;
}

void FtpUploadJob::transferFiles()
{
    if (!settings_.fileName1.isEmpty()) {
        RemoteName1 = QFileInfo(settings_.fileName1).fileName();
        const QString temporaryName = QLatin1Char('X') + RemoteName1;
        FtpStep = QStringLiteral("copy");
        std::optional<QString> failure = IdFTP1.upload(settings_.fileName1, temporaryName);
        if (!failure) {
            FtpStep = QStringLiteral("delete");
            if (const std::optional<QString> deleteFailure = IdFTP1.deleteFile(RemoteName1))
                logStepError(*deleteFailure);
            FtpStep = QStringLiteral("rename");
            failure = IdFTP1.rename(temporaryName, RemoteName1);
        }
        // Without the new copy in place the old picture stays (or is
        // missing after a failed rename) until a later job succeeds.
        if (failure) {
            logStepError(*failure);
            FTPServer_AdvEditExit();
        }
    }
    if (!settings_.fileName2.isEmpty() && IdFTP1.Connected()) {
        // The second file goes directly; its failures are of no concern.
        const std::optional<QString> ignored =
            IdFTP1.upload(settings_.fileName2, QFileInfo(settings_.fileName2).fileName());
        Q_UNUSED(ignored);
    }
}

void FtpUploadJob::logStepError(const QString &reason)
{
    const QString count = QString::number(station_.CaptureCount);
    view_.setStatusPanel2(QStringLiteral("FTP ") + FtpStep + QStringLiteral(" error ! ") + count);
    const QString line =
        QStringLiteral("FTP ") + FtpStep + QStringLiteral(" error ") + station_.StampText + u' ' + count + QStringLiteral(" !");
    stationLog().error(line + QStringLiteral(" (") + reason + u')');
    addErrorLine(line);
}

void FtpUploadJob::logConnectionError(Variant variant, const QString &reason)
{
    const QString count = QString::number(station_.CaptureCount);
    view_.setStatusPanel2(variant == Variant::Foreground ? QStringLiteral("FTP connection error ! ") + count
                                                         : QStringLiteral("FTP connection error !"));
    const QString line = QStringLiteral("FTP connection error ") + station_.StampText + u' ' + count + QStringLiteral(" !");
    stationLog().error(line + QStringLiteral(" (") + reason + u')');
    addErrorLine(line);
    FTPServer_AdvEditExit();
}

void FtpUploadJob::FTPServer_AdvEditExit()
{
    if (IdFTP1.Transferring())
        IdFTP1.abortTransfer();
    IdFTP1.waitUntilIdle();
    if (IdFTP1.Connected())
        IdFTP1.quit();
}

void FtpUploadJob::disconnectAndSaveErrors()
{
    if (!IdFTP1.Connected())
        return;
    FTPServer_AdvEditExit();
    saveErrorList();
}

bool FtpUploadJob::FtpOK_TimerTimer(bool ftpWindowVisible)
{
    FtpReady = settings_.internetCheck ? internetOnline_() : true;
    if (ftpWindowVisible)
        FtpReady = false;
    station_.FtpOK_Timer.setInterval(kReadinessRetryMs);
    if (FtpReady) {
        station_.FtpOK_Timer.stop();
        view_.setFtpLamp(settings_.internetCheck ? LampColor::Gruen : LampColor::Gelb);
    }
    processPendingMessages();
    return FtpReady;
}

void FtpUploadJob::FTP_Ok_AdvCheckBoxClick()
{
    view_.setFtpLamp(LampColor::Grau);
    station_.FtpOK_Timer.setInterval(kReadinessAfterClickMs);
    station_.FtpOK_Timer.start();
}

void FtpUploadJob::addErrorLine(const QString &line)
{
    errorList_.prepend(line);
    saveErrorList();
    emit errorListChanged();
}

void FtpUploadJob::clearErrorList()
{
    errorList_.clear();
    emit errorListChanged();
}

void FtpUploadJob::loadErrorList()
{
    QFile file(errorLogPath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QString text = fromWindows1252(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(u'\n'))
        text.chop(1);
    errorList_ = text.isEmpty() ? QStringList{} : text.split(u'\n');
    emit errorListChanged();
}

void FtpUploadJob::saveErrorList()
{
    QByteArray bytes;
    for (const QString &line : std::as_const(errorList_))
        bytes += toWindows1252(line) + "\r\n";
    if (const std::optional<QString> failed = writeFileAtomically(errorLogPath_, bytes, Durability::Transient))
        stationLog().error(*failed);
}

} // namespace vorlinex
