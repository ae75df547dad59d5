#include "ftp/ftp_client.h"

#include "base/event_pump.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <curl/curl.h>
#include <poll.h>
#include <thread>

namespace vorlinex {

namespace {

// libcurl wants its global set-up once per process before any handle exists.
void initialiseCurlOnce()
{
    static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    Q_UNUSED(initialised);
}

struct SlistDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

QString authorityOf(const QString &server)
{
    // "Host,IP oder URL": a URL keeps only its host and port.
    QString s = server.trimmed();
    for (const QLatin1String scheme : {QLatin1String("ftp://"), QLatin1String("sftp://")}) {
        if (s.startsWith(scheme, Qt::CaseInsensitive))
            s = s.mid(scheme.size());
    }
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    return slash < 0 ? s : s.left(slash);
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'));
}

// An SFTP command's path argument in double quotes, so that spaces and
// quotes in a name stay part of it.
QString quotedPath(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    path.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + path + QLatin1Char('"');
}

int onProgress(void *abortFlag, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<std::atomic<bool> *>(abortFlag)->load() ? 1 : 0;
}

// Large writes keep a big picture (or a video) moving at the network's pace.
constexpr long kUploadBufferBytes = 512 * 1024;

size_t readLocalFile(char *buffer, size_t size, size_t count, void *file)
{
    const qint64 n = static_cast<QFile *>(file)->read(buffer, static_cast<qint64>(size * count));
    return n < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(n);
}

// libcurl 7.87 and 7.88 open an active data connection without TLS even
// when TLS is required for it; with them the picture would go in the clear.
bool activeTlsDataIsPlain()
{
    const unsigned version = curl_version_info(CURLVERSION_NOW)->version_num;
    return version >= 0x075700 && version < 0x080000;
}

} // namespace

// The easy handle runs inside a multi handle of its own, which keeps the
// connection between steps. libcurl's own wait can miss the moment a data
// connection is due to open and then sits out a whole second; looking again
// every millisecond keeps each step at the speed of the network, for a few
// idle wake-ups while a reply is awaited.
struct FtpClient::Handle {
    Handle() : multi(curl_multi_init()), easy(curl_easy_init()) {}
    ~Handle()
    {
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_multi_cleanup(multi); // logs off a kept connection
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    // A finished transfer leaves the multi only when the next one is set up,
    // so that the connection stays known to the easy handle in between.
    void prepare()
    {
        curl_multi_remove_handle(multi, easy);
        curl_easy_reset(easy);
    }

    // silenceLimitMs > 0: the step ends when no byte has gone up for that
    // long, or at once on abortRequested, whatever state libcurl is in.
    CURLcode perform(const std::atomic<bool> &abortRequested, int silenceLimitMs)
    {
        curl_multi_add_handle(multi, easy);
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastMove = Clock::now();
        curl_off_t moved = 0;
        int running = 1;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                return CURLE_FAILED_INIT;
            if (running && silenceLimitMs > 0) {
                curl_off_t sent = 0;
                curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &sent);
                const Clock::time_point now = Clock::now();
                if (sent != moved) {
                    moved = sent;
                    lastMove = now;
                }
                const bool silent = now - lastMove > std::chrono::milliseconds(silenceLimitMs);
                if (silent || abortRequested) {
                    // Leaving the multi halfway closes the connection.
                    curl_multi_remove_handle(multi, easy);
                    return silent ? CURLE_OPERATION_TIMEDOUT : CURLE_ABORTED_BY_CALLBACK;
                }
            }
            if (running && curl_multi_poll(multi, nullptr, 0, kWaitMs, nullptr) != CURLM_OK)
                return CURLE_FAILED_INIT;
        }
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                return message->data.result;
        }
        return CURLE_FAILED_INIT;
    }

    static constexpr int kWaitMs = 1;
    CURLM *multi;
    CURL *easy;
    char errorText[CURL_ERROR_SIZE] = {};
};

FtpClient::FtpClient()
{
    initialiseCurlOnce();
    handle_ = std::make_unique<Handle>();
}

FtpClient::~FtpClient() = default;

void FtpClient::setLogin(const FtpLogin &login)
{
    login_ = login;
}

bool FtpClient::isConnected()
{
    if (busy_)
        return true;
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (curl_easy_getinfo(handle_->easy, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK || socket == CURL_SOCKET_BAD)
        return false;
    pollfd control{socket, POLLIN | POLLRDHUP, 0};
    if (poll(&control, 1, 0) == 0)
        return true;
    // Between steps an FTP server only speaks to say goodbye (a time-out
    // notice or its shutdown), so the connection is over either way. An SSH
    // server still sends window adjustments for the last upload: its
    // connection is over only when the server has shut it.
    const auto goodbye =
        static_cast<short>(connectedProtocol_ == FtpProtocol::Sftp ? POLLRDHUP | POLLHUP | POLLERR : ~0);
    if ((control.revents & goodbye) == 0)
        return true;
    closeConnection();
    return false;
}

QByteArray FtpClient::urlFor(const QString &remoteName) const
{
    if (login_.protocol == FtpProtocol::Sftp) {
        // A folder without a leading "/" lies in the user's home, "/~/" in the URL.
        const QString folder = folder_.startsWith(QLatin1Char('/')) ? folder_ : QLatin1String("/~/") + folder_;
        QByteArray url = "sftp://" + authorityOf(login_.server).toUtf8() + QUrl::toPercentEncoding(folder, "/~");
        if (!url.endsWith('/'))
            url += '/';
        return url + QUrl::toPercentEncoding(remoteName);
    }
    // One "CWD" with the folder as typed; the same folder on a kept
    // connection sends none.
    QByteArray url = "ftp://" + authorityOf(login_.server).toUtf8() + '/';
    if (!folder_.isEmpty())
        url += QUrl::toPercentEncoding(folder_) + '/';
    return url + QUrl::toPercentEncoding(remoteName);
}

QString FtpClient::sftpPath(const QString &remoteName) const
{
    // A relative path is resolved in the user's home, as the URL's "/~/" is.
    if (folder_.isEmpty())
        return remoteName;
    return folder_.endsWith(QLatin1Char('/')) ? folder_ + remoteName : folder_ + QLatin1Char('/') + remoteName;
}

std::optional<QString> FtpClient::connectTo(const QString &folder)
{
    if (authorityOf(login_.server).isEmpty())
        return QStringLiteral("Kein FTP-Server angegeben");
    if (login_.protocol == FtpProtocol::Sftp && !login_.keyFile.isEmpty()) {
        // libcurl's own words for a missing key file do not name it.
        QFile key(login_.keyFile);
        if (!QFileInfo(key).isFile() || !key.open(QIODevice::ReadOnly) || key.read(1).isEmpty())
            return QStringLiteral("Die Schlüsseldatei %1 fehlt oder ist nicht lesbar").arg(login_.keyFile);
    }
    if (login_.protocol == FtpProtocol::FtpsExplicit && !login_.passive && activeTlsDataIsPlain())
        return QStringLiteral("Mit TLS überträgt diese libcurl-Version (%1) im aktiven Modus unverschlüsselt: "
                              "bitte den passiv Mode einschalten")
            .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version));
    folder_ = folder;
    connectedProtocol_ = login_.protocol;
    return perform(Request::Folder, {}, {});
}

std::optional<QString> FtpClient::upload(const QString &localPath, const QString &remoteName)
{
    return perform(Request::Upload, remoteName, {}, localPath);
}

std::optional<QString> FtpClient::deleteFile(const QString &remoteName)
{
    if (login_.protocol == FtpProtocol::Sftp)
        return perform(Request::Quote, {}, {QStringLiteral("rm ") + quotedPath(sftpPath(remoteName))});
    return perform(Request::Quote, {}, {QStringLiteral("DELE ") + remoteName});
}

std::optional<QString> FtpClient::rename(const QString &from, const QString &to)
{
    if (login_.protocol == FtpProtocol::Sftp)
        return perform(Request::Quote, {},
                       {QStringLiteral("rename ") + quotedPath(sftpPath(from)) + u' ' + quotedPath(sftpPath(to))});
    return perform(Request::Quote, {}, {QStringLiteral("RNFR ") + from, QStringLiteral("RNTO ") + to});
}

void FtpClient::quit()
{
    waitUntilIdle();
    closeConnection();
}

void FtpClient::waitUntilIdle()
{
    // Ticks, clicks and an abort run meanwhile; busy_ turns false only when the worker has let go of the handle.
    waitWhile([this] { return busy_; });
}

void FtpClient::closeConnection()
{
    // Cleaning the handle up sends "QUIT" on a live connection and waits
    // (at most the reply time-out) for the answer; a fresh handle follows.
    std::unique_ptr<Handle> old = std::move(handle_);
    handle_ = std::make_unique<Handle>();
    std::atomic<bool> done{false};
    busy_ = true;
    std::thread worker([&] {
        old.reset();
        done = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    // The station keeps running while QUIT is answered; busy_ makes every other use of the client wait.
    waitWhile([&] { return !done; });
    worker.join();
    busy_ = false;
}

void FtpClient::setTlsOptions()
{
    CURL *easy = handle_->easy;
    // "AUTH TLS" first, and the upload stops where the server refuses TLS on any connection.
    curl_easy_setopt(easy, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
    curl_easy_setopt(easy, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
    // Under TLS 1.3 a server sends its session tickets after the handshake,
    // also on a data connection; an upload never reads them, and closing a
    // socket with unread data resets it, so the server loses the picture's
    // tail (measured with vsftpd: most uploads of 200 KB cut short, "426").
    curl_easy_setopt(easy, CURLOPT_SSLVERSION,
                     static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    certificateCheck_.setPinnedFingerprint(login_.fingerprint);
    // The pin names the one certificate to accept, whatever names it holds;
    // without one the name must match as the system's store vouches for it.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, certificateCheck_.pinnedFingerprint().isEmpty() ? 2L : 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, CertificateCheck::onSslContext);
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &certificateCheck_);
}

bool FtpClient::setSshOptions()
{
    CURL *easy = handle_->easy;
    hostKeyCheck_.setPinnedFingerprint(login_.fingerprint);
    // Every key is judged here, never against a known-hosts file: a libcurl
    // without this callback would take any key, so it gets no connection.
    if (curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYFUNCTION, HostKeyCheck::onHostKey) != CURLE_OK
        || curl_easy_setopt(easy, CURLOPT_SSH_HOSTKEYDATA, &hostKeyCheck_) != CURLE_OK)
        return false;
    if (login_.keyFile.isEmpty()) {
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES,
                         static_cast<long>(CURLSSH_AUTH_PASSWORD | CURLSSH_AUTH_KEYBOARD));
    } else {
        // The public half is derived from the private key file.
        curl_easy_setopt(easy, CURLOPT_SSH_AUTH_TYPES, static_cast<long>(CURLSSH_AUTH_PUBLICKEY));
        curl_easy_setopt(easy, CURLOPT_SSH_PRIVATE_KEYFILE, login_.keyFile.toLocal8Bit().constData());
        curl_easy_setopt(easy, CURLOPT_KEYPASSWD, login_.password.toUtf8().constData());
    }
    return true;
}

QString FtpClient::failureText(int result) const
{
    const auto code = static_cast<CURLcode>(result);
    QString detail = QString::fromUtf8(handle_->errorText).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(code));
    if (code == CURLE_USE_SSL_FAILED)
        return QStringLiteral("Der Server bietet kein TLS an (%1)").arg(detail);
    if (refusedHostKey_) {
        const QString &pinned = hostKeyCheck_.pinnedFingerprint();
        if (!pinned.isEmpty())
            return QStringLiteral("Der Host-Schlüssel des Servers hat sich geändert: %1 SHA-256 %2 statt des "
                                  "gespeicherten %3")
                .arg(refusedHostKey_->type, refusedHostKey_->fingerprint, pinned);
        return QStringLiteral("Der Host-Schlüssel des Servers ist unbekannt: %1 SHA-256 %2")
            .arg(refusedHostKey_->type, refusedHostKey_->fingerprint);
    }
    if (!refusedCertificate_)
        return detail;
    const QString &pinned = certificateCheck_.pinnedFingerprint();
    if (!pinned.isEmpty())
        return QStringLiteral("Das Zertifikat des Servers hat sich geändert: SHA-256 %1 statt des gespeicherten %2")
            .arg(refusedCertificate_->fingerprint, pinned);
    return QStringLiteral("Dem Zertifikat des Servers wird nicht vertraut (%1), SHA-256 %2")
        .arg(detail, refusedCertificate_->fingerprint);
}

std::optional<QString> FtpClient::perform(Request request, const QString &remoteName, const QStringList &quote,
                                          const QString &localPath)
{
    waitUntilIdle();
    // libcurl would quietly open a new connection; a closed one stays closed
    // until the next job connects.
    if (request != Request::Folder && !isConnected())
        return QStringLiteral("Keine Verbindung zum FTP-Server");
    if (hasLineBreak(remoteName) || std::any_of(quote.begin(), quote.end(), hasLineBreak))
        return QStringLiteral("Ungültiger Dateiname");

    QFile local(localPath);
    if (request == Request::Upload && !local.open(QIODevice::ReadOnly))
        return QStringLiteral("%1 kann nicht gelesen werden").arg(localPath);

    CURL *easy = handle_->easy;
    // The connection stays alive; every option is set anew below.
    handle_->prepare();
    const QByteArray url = urlFor(remoteName);
    const QByteArray user = login_.user.toUtf8();
    const QByteArray password = login_.password.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, handle_->errorText);
    if (login_.protocol == FtpProtocol::Sftp) {
        if (!setSshOptions())
            return QStringLiteral("Diese libcurl-Version (%1) kann den Host-Schlüssel nicht prüfen")
                .arg(QString::fromLatin1(curl_version_info(CURLVERSION_NOW)->version));
    } else {
        curl_easy_setopt(easy, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Plain "PASV" and "PORT", which every server knows.
        curl_easy_setopt(easy, CURLOPT_FTP_USE_EPSV, 0L);
        curl_easy_setopt(easy, CURLOPT_FTP_USE_EPRT, 0L);
        if (!login_.passive)
            curl_easy_setopt(easy, CURLOPT_FTPPORT, "-");
    }
    if (login_.protocol == FtpProtocol::FtpsExplicit)
        setTlsOptions();
    curl_easy_setopt(easy, CURLOPT_TRANSFERTEXT, 0L);
    // A server that never answers the connection is given no longer than a silent one.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kFtpReplyTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(kFtpReplyTimeoutMs / 1000));
    curl_easy_setopt(easy, CURLOPT_ACCEPTTIMEOUT_MS, static_cast<long>(kFtpReplyTimeoutMs));
    // A data connection that stops moving counts as a silent reply too.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kFtpReplyTimeoutMs / 1000));
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &abortRequested_);

    Slist commands;
    std::vector<QByteArray> commandBytes;
    if (request == Request::Upload) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readLocalFile);
        curl_easy_setopt(easy, CURLOPT_READDATA, &local);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(local.size()));
        curl_easy_setopt(easy, CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferBytes);
    } else {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
        // FTP: "*", a refused command must not make libcurl drop the
        // connection; its reply code tells the outcome below. An SFTP
        // command has no reply code: a refused one fails the step, and the
        // session stays.
        const QByteArray prefix = login_.protocol == FtpProtocol::Sftp ? QByteArray() : QByteArray("*");
        for (const QString &command : quote) {
            commandBytes.push_back(prefix + command.toUtf8());
            commands.reset(curl_slist_append(commands.release(), commandBytes.back().constData()));
        }
        curl_easy_setopt(easy, CURLOPT_QUOTE, commands.get());
    }

    handle_->errorText[0] = '\0';
    certificateCheck_.clearSeen();
    refusedCertificate_.reset();
    hostKeyCheck_.clearSeen();
    refusedHostKey_.reset();
    abortRequested_ = false;
    transferring_ = request == Request::Upload;
    busy_ = true;
    std::atomic<bool> done{false};
    CURLcode result = CURLE_OK;
    std::thread worker([&] {
        // libcurl waits for an SSH server's replies without a time-out (it
        // has one only with libssh2 1.11), nor does it ask the progress
        // callback while a command runs: the step watches for itself.
        result = handle_->perform(abortRequested_, login_.protocol == FtpProtocol::Sftp ? kFtpReplyTimeoutMs : 0);
        done = true;
        // Wakes the waiting event loop at once instead of at its next heartbeat.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    // Ticks, clicks and "Abort Upload" run during the transfer; busy_ holds every other use of the
    // handle back, and the session's upload flag holds its tick.
    waitWhile([&] { return !done; });
    worker.join();
    busy_ = false;
    transferring_ = false;

    if (result == CURLE_PEER_FAILED_VERIFICATION) {
        refusedCertificate_ = certificateCheck_.seen();
        refusedHostKey_ = hostKeyCheck_.seen();
    }
    if (result != CURLE_OK)
        return failureText(result);
    if (request == Request::Quote && login_.protocol != FtpProtocol::Sftp) {
        long reply = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
        if (reply >= 400)
            return QStringLiteral("Antwort %1 auf %2").arg(reply).arg(quote.last().section(QLatin1Char(' '), 0, 0));
    }
    return std::nullopt;
}

} // namespace vorlinex
