/*
 * Runs one upload from the password check to the final button state, and keeps the error list and
 * the readiness timer around it. runJob() connects unless a kept connection is still open, hands
 * over to transferFiles(), logs off if the settings ask for it and reports a connection error
 * last. Client steps and processPendingMessages() let events run, so clicks and timers can call
 * into this object in the middle of a job; jobRunning_ marks that span.
 */
#include "ftp/ftp_upload_job.h"

#include "base/atomic_file.h"
#include "base/event_pump.h"
#include "base/ini_file.h"
#include "base/station_files.h"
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
      errorLogPath_(programPath + stationFileName(StationFile::FtpErrorLog)), internetOnline_(internetOnline)
{
    readinessTimer_.setInterval(kReadinessFirstMs);
    connect(&readinessTimer_, &QTimer::timeout, this, &FtpUploadJob::checkReadiness);
}

FtpUploadJob::~FtpUploadJob() = default;

FtpLogin FtpUploadJob::loginValues() const
{
    // The values are positional and follow the member order of FtpLogin; several are strings, so a
    // swapped pair would still compile.
    return FtpLogin{settings_.server,   settings_.user,        password_,        settings_.passive,
                    settings_.protocol, settings_.fingerprint, settings_.keyFile};
}

bool FtpUploadJob::upload()
{
    return runJob(settings_.thread ? Variant::Thread : Variant::Foreground);
}

bool FtpUploadJob::uploadInForeground()
{
    return runJob(Variant::Foreground);
}

bool FtpUploadJob::runJob(Variant variant)
{
    // A key login may go without a password. The refusal comes before any job state is set, so
    // nothing needs undoing.
    if (settings_.password.isEmpty() && !settings_.logsInWithKey()) {
        // Said in the status bar as every failed upload is: the box alone may be covered, or closed unread.
        emit statusChanged(QStringLiteral("FTP password error ! ") + QString::number(session_.captureCount()));
        emit messageBoxRequested(QStringLiteral("It`s Emty !"), QStringLiteral("Password Error!"));
        return false;
    }
    const bool foreground = variant == Variant::Foreground;
    if (foreground)
        session_.setUploadRunning(true);
    jobRunning_ = true;
    emit uploadButtonChanged(kUpload, false);

    // Set even when a connection is kept: that one stays as it is, and the new values count from
    // the next connect.
    if (!foreground)
        client_.setLogin(loginValues());
    std::optional<QString> connectionError;
    if (!client_.isConnected()) {
        if (foreground) {
            client_.setLogin(loginValues());
        } else if (settings_.protocol != FtpProtocol::Sftp && !settings_.directory.startsWith(QLatin1Char('/'))) {
            // An SFTP folder without "/" lies in the user's home: it stays as given.
            settings_.directory.prepend(QLatin1Char('/'));
            // The settings themselves were changed, "cam/pics" to "/cam/pics" and an empty folder
            // to "/", so later jobs find the slash in place.
            emit remoteDirectoryChanged();
        }
        connectionError = connectToServer();
    }

    // Stays false when no connection comes about, so that case counts as a failed job.
    bool delivered = false;
    if (client_.isConnected()) {
        // While the files go, the button stops them.
        emit uploadButtonChanged(kAbortUpload, true);
        delivered = transferFiles();
        // A failed first file has already closed the connection, and there is nothing left to log
        // off from.
        if (settings_.autoQuit && client_.isConnected()) {
            if (client_.isTransferring())
                client_.abortTransfer();
            client_.quit();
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
    return delivered && !connectionError;
}

// Tries once and, if the person at the open window accepts the refused identity, exactly once
// more; a second refusal is returned as the error without another question.
std::optional<QString> FtpUploadJob::connectToServer()
{
    std::optional<QString> failed = client_.connectTo(settings_.directory);
    if (!failed || !windowOpen_ || !trustRefusedIdentity())
        return failed;
    // trustRefusedIdentity() changed only the settings; the client still holds the old fingerprint
    // and needs the new one before it connects again.
    FtpLogin login = client_.login();
    login.fingerprint = settings_.fingerprint;
    client_.setLogin(login);
    return client_.connectTo(settings_.directory);
}

bool FtpUploadJob::trustRefusedIdentity()
{
    const QString pinned = normalizedFingerprint(client_.login().fingerprint);
    // Copies: the question lets events run.
    if (const std::optional<ServerCertificate> refused = client_.refusedCertificate()) {
        if (!trustQuestion_ || !trustQuestion_(*refused, pinned))
            return false;
        settings_.fingerprint = refused->fingerprint;
        return true;
    }
    if (const std::optional<ServerHostKey> refused = client_.refusedHostKey()) {
        if (!hostKeyQuestion_ || !hostKeyQuestion_(*refused, pinned))
            return false;
        settings_.fingerprint = refused->fingerprint;
        return true;
    }
    return false;
}

bool FtpUploadJob::transferFiles()
{
    bool delivered = true;
    if (!settings_.fileName1.isEmpty()) {
        const QString remoteName = QFileInfo(settings_.fileName1).fileName();
        // For "C:/cam/pic.jpg" the picture goes up as "Xpic.jpg", then "pic.jpg" is deleted and
        // "Xpic.jpg" renamed to it. A transfer that breaks off thus leaves the old picture
        // untouched.
        const QString temporaryName = QLatin1Char('X') + remoteName;
        QString step = QStringLiteral("copy");
        std::optional<QString> failure = client_.upload(settings_.fileName1, temporaryName);
        if (!failure) {
            step = QStringLiteral("delete");
            // Logged but not fatal: a first upload has no old file to delete, and the rename alone
            // decides whether the picture arrived.
            if (const std::optional<QString> deleteFailure = client_.deleteFile(remoteName))
                logStepError(step, *deleteFailure);
            step = QStringLiteral("rename");
            failure = client_.rename(temporaryName, remoteName);
        }
        // Without the new copy in place the old picture stays (or is
        // missing after a failed rename) until a later job succeeds.
        if (failure) {
            logStepError(step, *failure);
            // Closing also skips the second file below and makes the next job connect afresh.
            closeConnection();
            delivered = false;
        }
    }
    if (!settings_.fileName2.isEmpty() && client_.isConnected()) {
        // The second file goes directly; its failures are of no concern.
        const std::optional<QString> ignored =
            client_.upload(settings_.fileName2, QFileInfo(settings_.fileName2).fileName());
        Q_UNUSED(ignored);
    }
    return delivered;
}

// Builds a line such as "FTP rename error STAMP 12 !" after 12 captures for the error list; the
// reason is added only in the station log.
void FtpUploadJob::logStepError(const QString &step, const QString &reason)
{
    const QString count = QString::number(session_.captureCount());
    emit statusChanged(QStringLiteral("FTP ") + step + QStringLiteral(" error ! ") + count);
    const QString line = QStringLiteral("FTP ") + step + QStringLiteral(" error ") + session_.stampText() + u' ' + count
        + QStringLiteral(" !");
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
    closeConnection();
}

void FtpUploadJob::closeConnection()
{
    // The order matters: the running step has to end before quit() is sent. An aborted step closes
    // the connection itself, hence the new check before logging off.
    if (client_.isTransferring())
        client_.abortTransfer();
    client_.waitUntilIdle();
    if (client_.isConnected())
        client_.quit();
}

void FtpUploadJob::disconnectAndSaveErrors()
{
    if (!client_.isConnected())
        return;
    closeConnection();
    saveErrorList();
}

bool FtpUploadJob::checkReadiness()
{
    bool ready = settings_.internetCheck ? internetOnline_() : true;
    // An open window overrides the result, so the timer keeps asking until the window is closed
    // and the check succeeds.
    if (windowOpen_)
        ready = false;
    // The first check comes after 1 s, or 3 s after a click; from here on the interval is 10 s.
    readinessTimer_.setInterval(kReadinessRetryMs);
    if (ready) {
        readinessTimer_.stop();
        emit lampChanged(settings_.internetCheck ? LampColor::Green : LampColor::Yellow);
    }
    // The lamp is painted; the check keeps no state a click could change halfway.
    processPendingMessages();
    return ready;
}

void FtpUploadJob::restartReadinessCheck()
{
    emit lampChanged(LampColor::Grey);
    readinessTimer_.setInterval(kReadinessAfterClickMs);
    readinessTimer_.start();
}

void FtpUploadJob::addErrorLine(const QString &line)
{
    errorList_.prepend(line);
    saveErrorList();
    emit errorListChanged();
}

// Empties the list in memory; the log file keeps its lines until the next save.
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
    // Without this, "A\nB\n" would split into "A", "B" and an empty third entry. Splitting an
    // empty text would likewise give one empty entry, hence the test below.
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
    // Reported to the station log only: addErrorLine() would save again and could fail without
    // end.
    if (const std::optional<TranslatedText> failed = writeFileAtomically(errorLogPath_, bytes, Durability::Transient))
        stationLog().error(failed->german);
}

} // namespace vorlinex
