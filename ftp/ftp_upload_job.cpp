#include "ftp/ftp_upload_job.h"

#include "base/atomic_file.h"
#include "base/event_pump.h"
#include "base/ini_file.h"
#include "base/station_log.h"
#include "ftp/internet_online.h"

#include <QFile>
#include <QFileInfo>

namespace vorlinex {

namespace {

constexpr int kReadinessFirstMs = 1000;
constexpr int kReadinessRetryMs = 10000;
constexpr int kReadinessAfterClickMs = 3000;

const QString kUpload = QStringLiteral("Upload");
const QString kAbortUpload = QStringLiteral("Abort Upload");

} // namespace

FtpUploadJob::FtpUploadJob(FtpSettings &settings, FtpSessionLink &session, const QString &programPath, QObject *parent)
    : QObject(parent), settings_(settings), session_(session),
      errorLogPath_(programPath + QStringLiteral("FTP_Error.log")), internetOnline_(InternetOnline),
      thread_(std::make_unique<TMyOwnThread>(*this))
{
    FtpOK_Timer.setInterval(kReadinessFirstMs);
    connect(&FtpOK_Timer, &QTimer::timeout, this, &FtpUploadJob::FtpOK_TimerTimer);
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
        emit messageBoxRequested(QStringLiteral("It`s Emty !"), QStringLiteral("Password Error!"));
        return;
    }
    const bool foreground = variant == Variant::Foreground;
    if (foreground)
        session_.setUploadRunning(true);
    jobRunning_ = true;
    emit uploadButtonChanged(kUpload, false);

    if (!foreground)
        IdFTP1.setLogin(loginValues());
    std::optional<QString> connectionError;
    if (!IdFTP1.Connected()) {
        if (foreground) {
            IdFTP1.setLogin(loginValues());
        } else if (!settings_.directory.startsWith(QLatin1Char('/'))) {
            settings_.directory.prepend(QLatin1Char('/'));
            emit remoteDirectoryChanged();
        }
        connectionError = IdFTP1.connectTo(settings_.directory);
    }

    if (IdFTP1.Connected()) {
        // While the files go, the button stops them.
        emit uploadButtonChanged(kAbortUpload, true);
        transferFiles();
        if (settings_.autoQuit && IdFTP1.Connected()) {
            if (IdFTP1.Transferring())
                IdFTP1.abortTransfer();
            IdFTP1.quit();
        }
    }

    emit uploadButtonChanged(kUpload, true);
    // The button is painted before the error is logged; a click on it while jobRunning_ is set aborts, not starts.
    processPendingMessages();
    if (connectionError)
        logConnectionError(variant, *connectionError);
    jobRunning_ = false;
    if (foreground)
        session_.setUploadRunning(false);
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
    const QString count = QString::number(session_.captureCount());
    emit statusChanged(QStringLiteral("FTP ") + FtpStep + QStringLiteral(" error ! ") + count);
    const QString line = QStringLiteral("FTP ") + FtpStep + QStringLiteral(" error ") + session_.stampText() + u' '
        + count + QStringLiteral(" !");
    stationLog().error(line + QStringLiteral(" (") + reason + u')');
    addErrorLine(line);
}

void FtpUploadJob::logConnectionError(Variant variant, const QString &reason)
{
    const QString count = QString::number(session_.captureCount());
    emit statusChanged(variant == Variant::Foreground ? QStringLiteral("FTP connection error ! ") + count
                                                      : QStringLiteral("FTP connection error !"));
    const QString line =
        QStringLiteral("FTP connection error ") + session_.stampText() + u' ' + count + QStringLiteral(" !");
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

bool FtpUploadJob::FtpOK_TimerTimer()
{
    FtpReady = settings_.internetCheck ? internetOnline_() : true;
    if (windowOpen_)
        FtpReady = false;
    FtpOK_Timer.setInterval(kReadinessRetryMs);
    if (FtpReady) {
        FtpOK_Timer.stop();
        emit lampChanged(settings_.internetCheck ? LampColor::Green : LampColor::Yellow);
    }
    // The lamp is painted; the check keeps no state a click could change halfway.
    processPendingMessages();
    return FtpReady;
}

void FtpUploadJob::FTP_Ok_AdvCheckBoxClick()
{
    emit lampChanged(LampColor::Grey);
    FtpOK_Timer.setInterval(kReadinessAfterClickMs);
    FtpOK_Timer.start();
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
