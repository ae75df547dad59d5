/*
 * Runs a real sshd on a loopback port and reports what its SFTP sessions did. The constructor
 * prepares the upload folder and an empty authorized_keys; makeKey() creates key pairs there, one
 * of which start() needs as host key, while authorize() admits a client key. The sftp-server
 * processes append to one log in the work folder, and operations() and sessions() get their
 * answers by parsing it. freezeSftpServers() and stop() find the session processes through /proc,
 * and stop() also ends those frozen earlier. Errors are kept in error_.
 */
#include "support/sftp_test_server.h"

#include "support/loopback_port.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <csignal>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace vorlinex::test {

namespace {

constexpr const char *kUploadFolder = "upload";
constexpr const char *kOperationsLog = "sftp.log";

// Creates the file if it is missing, so appending no bytes makes an empty file. The flush brings
// write errors to light here instead of losing them when the file closes.
bool appendTo(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size() && file.flush();
}

} // namespace

SftpTestServer::SftpTestServer()
{
    QDir(work_.path()).mkpath(QString::fromLatin1(kUploadFolder));
    // An error here is kept, and start() later refuses to run because of it.
    if (!appendTo(work_.filePath(QStringLiteral("authorized_keys")), {}))
        error_ = QStringLiteral("cannot write authorized_keys");
}

SftpTestServer::~SftpTestServer()
{
    // The processes have to end before work_ is destroyed, which removes the folder they write to.
    stop();
}

QString SftpTestServer::user()
{
    // The entry belongs to the C library and a later call may overwrite it, so the name is copied
    // out at once. An account without an entry gives an empty name.
    const passwd *account = ::getpwuid(::geteuid());
    return account ? QString::fromLocal8Bit(account->pw_name) : QString();
}

bool SftpTestServer::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    return runTool(work_.path(), program, arguments, error_, output);
}

TestSshKey SftpTestServer::makeKey(const QString &name, const QString &type)
{
    const QString keygen = QStringLiteral("ssh-keygen");
    QByteArray listing;
    // The empty -N argument means no passphrase, without which ssh-keygen would ask for one. The
    // key pair is named relative to the work folder, and the listing runs only if the pair was
    // made.
    if (!run(keygen,
             {QStringLiteral("-q"), QStringLiteral("-t"), type, QStringLiteral("-N"), QString(), QStringLiteral("-C"),
              name, QStringLiteral("-f"), name})
        || !run(keygen,
                {QStringLiteral("-l"), QStringLiteral("-E"), QStringLiteral("sha256"), QStringLiteral("-f"),
                 name + QStringLiteral(".pub")},
                &listing))
        return {};
    // "256 SHA256:<base64 without padding> name (ED25519)"
    const QString base64 = QString::fromLatin1(listing).section(u' ', 1, 1).section(u':', 1);
    // Splitting "256 SHA256:abc name (ED25519)" at the blanks gives "SHA256:abc", and the part
    // after the colon is the digest. Its 43 characters decode to 32 bytes, which become 64 hex
    // digits below.
    const QByteArray digest = QByteArray::fromBase64(base64.toLatin1());
    QFile publicKey(work_.filePath(name + QStringLiteral(".pub")));
    // fromBase64() skips characters it does not know instead of failing, so the length of a
    // SHA-256 digest serves as the check that the listing was understood.
    if (digest.size() != 32 || !publicKey.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("ssh-keygen -l said: ") + QString::fromLatin1(listing);
        return {};
    }
    // "ssh-ed25519 AAAA... name"
    const QString keyType = QString::fromLatin1(publicKey.readAll()).section(u' ', 0, 0);
    return {work_.filePath(name), QString::fromLatin1(digest.toHex()), keyType};
}

bool SftpTestServer::authorize(const TestSshKey &key)
{
    QFile publicKey(key.privateKeyPath + QStringLiteral(".pub"));
    // The public key file ends with a newline, so each appended key gets a line of its own. sshd
    // reads the list at each login, which is why a key can also be added while the server runs.
    return publicKey.open(QIODevice::ReadOnly)
        && appendTo(work_.filePath(QStringLiteral("authorized_keys")), publicKey.readAll());
}

bool SftpTestServer::start(const TestSshKey &hostKey)
{
    // An error left by the constructor or by a failed makeKey() ends the start here, with its text
    // still in errorString().
    if (!error_.isEmpty())
        return false;
    // sshd keeps its unprivileged half in this empty folder; the package makes it at boot, a fresh machine may lack it.
    const QString privilegeSeparation = QStringLiteral("/run/sshd");
    // Only a server started as root needs the folder. The permissions amount to 0755, because sshd
    // refuses a folder that group or others can write to.
    if (::geteuid() == 0 && !QDir(privilegeSeparation).exists()
        && !(QDir().mkpath(privilegeSeparation)
             && QFile::setPermissions(privilegeSeparation,
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther))) {
        error_ = QStringLiteral("sshd's privilege separation folder /run/sshd cannot be made");
        return false;
    }
    // Port 0 would not do, as the number has to be known for the configuration and for address().
    // In the text below the first arg() fills %1, and the second fills %2 to %4 in one pass, so a
    // percent sign in one of those paths is not taken for a placeholder.
    port_ = freePort();
    // The sftp-server starts in the work folder, where relative paths lie
    // (instead of the user's home), and logs each operation on its standard
    // error, which the login shell sends to the log file.
    const QString configuration =
        QStringLiteral("ListenAddress 127.0.0.1\n"
                       "Port %1\n"
                       "HostKey %2\n"
                       "PidFile none\n"
                       "AuthorizedKeysFile %3/authorized_keys\n"
                       "StrictModes no\n"
                       "PermitRootLogin yes\n"
                       "PubkeyAuthentication yes\n"
                       "PasswordAuthentication yes\n"
                       "KbdInteractiveAuthentication no\n"
                       "UsePAM no\n"
                       "MaxAuthTries 10\n"
                       "Subsystem sftp /usr/lib/openssh/sftp-server -d %3 -e -l INFO 2>>%3/%4\n"
                       "LogLevel VERBOSE\n")
            .arg(port_)
            .arg(hostKey.privateKeyPath, work_.path(), QString::fromLatin1(kOperationsLog));
    QFile file(work_.filePath(QStringLiteral("sshd_config")));
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration.toUtf8()) < 0 || !file.flush()) {
        error_ = QStringLiteral("cannot write the configuration");
        return false;
    }
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    // With -D sshd stays in the foreground, so process_ is the server itself and not a parent that
    // ends at once. The full path is required because sshd executes itself again for its
    // connections.
    process_.start(QStringLiteral("/usr/sbin/sshd"),
                   {QStringLiteral("-D"), QStringLiteral("-E"), work_.filePath(QStringLiteral("sshd.log")),
                    QStringLiteral("-f"), file.fileName()});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("sshd does not start: ") + process_.errorString();
        return false;
    }
    // A started process does not listen yet, so the port is tried until it accepts a connection:
    // up to 500 tries with pauses of 10 ms, at least 5 seconds in all.
    for (int tries = 0; tries < 500; ++tries) {
        if (process_.state() != QProcess::Running)
            break;
        if (accepts(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QFile log(work_.filePath(QStringLiteral("sshd.log")));
    error_ = QStringLiteral("sshd does not listen on port %1: ").arg(port_)
        + (log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString());
    stop();
    return false;
}

// The order matters: the sessions are found as descendants of sshd, so they have to be signalled
// while it still runs. Once it is dead they get another parent and the search would miss them.
void SftpTestServer::stop()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // A session's processes outlive sshd itself; a frozen SFTP server even
    // outlives its session, once the client has gone.
    signalSessions(SIGKILL, false);
    // A frozen server whose session has ended is no longer a descendant, so it is reached by its
    // remembered process id. SIGKILL also works on a stopped process.
    for (const qint64 pid : std::as_const(frozen_))
        ::kill(pid_t(pid), SIGKILL);
    frozen_.clear();
    process_.kill();
    process_.waitForFinished(5000);
}

QString SftpTestServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString SftpTestServer::uploadFolder() const
{
    return work_.filePath(QString::fromLatin1(kUploadFolder));
}

QString SftpTestServer::relativeUploadFolder()
{
    // Resolves on the server because sftp-server is started with -d and the work folder.
    return QString::fromLatin1(kUploadFolder);
}

QString SftpTestServer::uploadedFile(const QString &name) const
{
    return uploadFolder() + u'/' + name;
}

QStringList SftpTestServer::operations() const
{
    // open "/…/upload/XVorlix.jpg" flags WRITE,CREATE,TRUNCATE mode 0100644
    // rename old "/…/upload/XVorlix.jpg" new "/…/upload/Vorlix.jpg"
    static const QRegularExpression operation(
        QStringLiteral("^(open|close|remove name|rename old) \"([^\"]*)\"(?: new \"([^\"]*)\")?"));
    QFile log(work_.filePath(QString::fromLatin1(kOperationsLog)));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QString folder = uploadFolder() + u'/';
    // Paths outside the upload folder stay as they are, so they stand out in a test's comparison.
    const auto relative = [&](QString path) { return path.startsWith(folder) ? path.mid(folder.size()) : path; };
    QStringList found;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = operation.match(line);
        if (!match.hasMatch())
            continue;
        // Only the first word of the operation is kept, so "remove name" becomes "remove". With
        // /w/upload as the folder, a rename from "/w/upload/a" to "/w/upload/b" becomes "rename a
        // b".
        QString entry = match.captured(1).section(u' ', 0, 0) + u' ' + relative(match.captured(2));
        // Only the rename lines carry a second path.
        if (match.hasCaptured(3))
            entry += u' ' + relative(match.captured(3));
        found << entry;
    }
    return found;
}

int SftpTestServer::sessions() const
{
    QFile log(work_.filePath(QString::fromLatin1(kOperationsLog)));
    // The log is only ever appended to, so this counts all sessions since the object was made,
    // also closed ones and those before a restart. Without a log it is 0.
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("session opened")) : 0;
}

void SftpTestServer::freezeSftpServers()
{
    // The ids are remembered for stop(), which may no longer find these processes under sshd.
    frozen_ += signalSessions(SIGSTOP, true);
}

QList<qint64> SftpTestServer::signalSessions(int signal, bool onlySftp) const
{
    // Every descendant of the started sshd, found by its parent in /proc.
    QList<qint64> family{process_.processId()};
    // The list grows while it is walked: sshd's children are appended first, then their children,
    // until a pass adds nothing more. The contains() check below keeps a process from being listed
    // twice.
    for (qsizetype known = 0; known < family.size(); ++known) {
        const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            bool isNumber = false;
            const qint64 pid = entry.toLongLong(&isNumber);
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!isNumber || family.contains(pid) || !stat.open(QIODevice::ReadOnly))
                continue;
            // "pid (name) state ppid ...": the name may hold spaces, the last ")" ends it.
            const QByteArray line = stat.readAll();
            // The + 2 skips the bracket and the blank after it. For "812 (sshd: a b) S 640 ..."
            // the fields are "S", "640" and so on, so fields[1] is the parent's id.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1].toLongLong() == family[known])
                family << pid;
        }
    }
    QList<qint64> signalled;
    // Starts at 1 because entry 0 is sshd itself, which stop() ends through process_.
    for (qsizetype i = 1; i < family.size(); ++i) {
        if (onlySftp) {
            QFile name(QStringLiteral("/proc/%1/comm").arg(family[i]));
            // The kernel cuts this name at 15 characters, which "sftp-server" fits into; trimming
            // removes the newline. The shell that started the server has another name and is left
            // alone.
            if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "sftp-server")
                continue;
        }
        // A process that has ended since the search makes kill() fail and is left out of the
        // result.
        if (::kill(pid_t(family[i]), signal) == 0)
            signalled << family[i];
    }
    return signalled;
}

} // namespace vorlinex::test
