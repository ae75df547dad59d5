/*
 * Builds a folder tree for vsftpd, makes certificates with the openssl tool, writes the
 * configuration and runs the server as a child process. A certificate has to be made before
 * start(), which puts its two paths into the configuration. The steps share error_: a failure in
 * the constructor or in makeCertificate() stays there and makes a later start() return false. The
 * commands a client sent are picked out of vsftpd's own protocol log.
 */
#include "support/ftps_test_server.h"

#include "support/loopback_port.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <chrono>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace vorlinex::test {

FtpsTestServer::FtpsTestServer()
{
    // vsftpd runs its anonymous sessions as the user "ftp" inside the root
    // folder, which must not be writable; the upload folder is that user's.
    const QDir work(work_.path());
    // Creates "root" on the way. Only the folder inside it is given to the user "ftp" below;
    // "root" stays with the test's user, as vsftpd demands of an anonymous root.
    work.mkpath(QStringLiteral("root/%1").arg(QLatin1String(kFolder)));
    work.mkpath(QStringLiteral("empty"));
    // QTemporaryDir creates its folder for the owner alone. Other users need to read and enter it,
    // or the user "ftp" could not reach the folders below.
    QFile::setPermissions(work_.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther
                              | QFile::ReadGroup | QFile::ExeGroup);
    const QByteArray folder = work.filePath(QStringLiteral("root/%1").arg(QLatin1String(kFolder))).toLocal8Bit();
    // getpwnam gives null where the machine has no such user. A constructor cannot return the
    // failure, so it waits in error_ for start().
    const passwd *ftp = ::getpwnam("ftp");
    if (!ftp || ::chown(folder.constData(), ftp->pw_uid, ftp->pw_gid) != 0)
        error_ = QStringLiteral("the upload folder cannot be given to the user \"ftp\"");
}

FtpsTestServer::~FtpsTestServer()
{
    stop();
}

bool FtpsTestServer::run(const QString &program, const QStringList &arguments, QByteArray *output)
{
    // The work folder is the tool's working directory, so the bare file names in makeCertificate()
    // lead into it.
    return runTool(work_.path(), program, arguments, error_, output);
}

TestCertificate FtpsTestServer::makeCertificate(const QString &name)
{
    const QString openssl = QStringLiteral("openssl");
    // With -nodes the key is stored without a passphrase; otherwise openssl would ask for one and
    // vsftpd could not load the key unattended.
    const QStringList ecKey{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    const QString ca = name + QStringLiteral("-ca");
    QFile extensions(work_.filePath(name + QStringLiteral(".ext")));
    // Clients compare an IP address with the subjectAltName of the certificate. The extension
    // comes from a file of its own, which the signing step reads through -extfile.
    if (!extensions.open(QIODevice::WriteOnly) || extensions.write("subjectAltName=IP:127.0.0.1\n") < 0)
        return {};
    // Closing writes the buffered line to disk before openssl reads the file.
    extensions.close();
    QByteArray fingerprint;
    // Four runs, each needing the files of those before: a self-signed authority, the server's key
    // and request, the certificate signed by the authority, and its fingerprint. The first failure
    // ends the chain and leaves its message in error_.
    const bool made =
        run(openssl,
            QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                + QStringList{QStringLiteral("-keyout"), ca + QStringLiteral(".key"), QStringLiteral("-out"),
                              ca + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                              QStringLiteral("-subj"), QStringLiteral("/CN=Test CA ") + name})
        && run(openssl,
               QStringList{QStringLiteral("req")} + ecKey
                   + QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                                 name + QStringLiteral(".csr"), QStringLiteral("-subj"),
                                 QStringLiteral("/CN=127.0.0.1/O=") + name})
        && run(openssl,
               {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), name + QStringLiteral(".csr"),
                QStringLiteral("-CA"), ca + QStringLiteral(".crt"), QStringLiteral("-CAkey"),
                ca + QStringLiteral(".key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                name + QStringLiteral(".ext")})
        && run(openssl,
               {QStringLiteral("x509"), QStringLiteral("-in"), name + QStringLiteral(".crt"), QStringLiteral("-noout"),
                QStringLiteral("-fingerprint"), QStringLiteral("-sha256")},
               &fingerprint);
    if (!made)
        return {};
    // "sha256 Fingerprint=AB:CD:..."
    const QString hex = QString::fromLatin1(fingerprint.trimmed()).section(u'=', 1).remove(u':').toLower();
    // A line ending in "=AB:CD" has become "abcd" by now. The paths are absolute, since vsftpd
    // gets them through its configuration and not relative to the work folder.
    return {work_.filePath(name + QStringLiteral(".crt")), work_.filePath(name + QStringLiteral(".key")), hex};
}

bool FtpsTestServer::start(const TestCertificate &certificate)
{
    // Replaces the message that a failed chown in the constructor may have left, as the missing
    // root rights are the cause of both.
    if (::geteuid() != 0)
        error_ = QStringLiteral("vsftpd needs root for its chroot");
    if (!error_.isEmpty())
        return false;
    // The port changes with each start, so address() has to be asked for afterwards.
    port_ = freePort();
    // The number fills %1 first; the call with three strings then fills the lowest places left, %2
    // to %4, in one pass. background=NO keeps vsftpd the direct child, so that process_ can watch
    // and kill it. The email list makes the anonymous password count: it must be a line of the
    // passwords file. log_ftp_protocol writes the lines that commands() looks for, and
    // require_ssl_reuse=NO accepts data connections that do not resume the TLS session of the
    // control connection.
    const QString configuration = QStringLiteral("listen=YES\n"
                                                 "listen_address=127.0.0.1\n"
                                                 "listen_port=%1\n"
                                                 "background=NO\n"
                                                 "local_enable=NO\n"
                                                 "anonymous_enable=YES\n"
                                                 "anon_root=%2/root\n"
                                                 "ftp_username=ftp\n"
                                                 "secure_email_list_enable=YES\n"
                                                 "email_password_file=%2/passwords\n"
                                                 "write_enable=YES\n"
                                                 "anon_upload_enable=YES\n"
                                                 "anon_other_write_enable=YES\n"
                                                 "anon_umask=022\n"
                                                 "secure_chroot_dir=%2/empty\n"
                                                 "ssl_enable=YES\n"
                                                 "allow_anon_ssl=YES\n"
                                                 "force_anon_logins_ssl=YES\n"
                                                 "force_anon_data_ssl=YES\n"
                                                 "require_ssl_reuse=NO\n"
                                                 "ssl_ciphers=HIGH\n"
                                                 "rsa_cert_file=%3\n"
                                                 "rsa_private_key_file=%4\n"
                                                 "pasv_address=127.0.0.1\n"
                                                 "xferlog_enable=YES\n"
                                                 "log_ftp_protocol=YES\n"
                                                 "vsftpd_log_file=%2/vsftpd.log\n"
                                                 "seccomp_sandbox=NO\n")
                                      .arg(port_)
                                      .arg(work_.path(), certificate.certificatePath, certificate.keyPath);
    QFile file(work_.filePath(QStringLiteral("vsftpd.conf")));
    QFile passwords(work_.filePath(QStringLiteral("passwords")));
    // Both files are still open when vsftpd starts, so they are flushed here; otherwise it could
    // read them empty.
    if (!file.open(QIODevice::WriteOnly) || file.write(configuration.toUtf8()) < 0 || !file.flush()
        || !passwords.open(QIODevice::WriteOnly) || passwords.write(QByteArray(kPassword) + '\n') < 0
        || !passwords.flush()) {
        error_ = QStringLiteral("cannot write the configuration");
        return false;
    }
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    process_.start(QStringLiteral("/usr/sbin/vsftpd"), {file.fileName()});
    if (!process_.waitForStarted(5000)) {
        error_ = QStringLiteral("vsftpd does not start: ") + process_.errorString();
        return false;
    }
    // A started process does not listen at once. The port is tried up to 500 times with pauses of
    // 10 ms, about 5 s in all. A try only connects and closes, so it adds no command to the log.
    for (int tries = 0; tries < 500; ++tries) {
        if (process_.state() != QProcess::Running)
            break;
        if (accepts(port_))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    error_ = QStringLiteral("vsftpd does not listen on port %1").arg(port_);
    stop();
    return false;
}

void FtpsTestServer::stop()
{
    // Makes a second call harmless, such as the destructor's after a test has stopped the server
    // itself.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.kill();
    process_.waitForFinished(5000);
}

QString FtpsTestServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString FtpsTestServer::uploadedFile(const QString &name) const
{
    // For "a.jpg" this is root/pub/a.jpg in the work folder; whether the file exists is not
    // checked.
    return work_.filePath(QStringLiteral("root/%1/").arg(QLatin1String(kFolder)) + name);
}

QStringList FtpsTestServer::commands() const
{
    // ... FTP command: Client "127.0.0.1", "STOR XVorlix.jpg"
    static const QRegularExpression command(QStringLiteral("FTP command: Client \"[^\"]*\", \"(.*)\"$"));
    QFile log(work_.filePath(QStringLiteral("vsftpd.log")));
    // Before the server has written its log there are no commands to report.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList found;
    for (const QString &line : QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts)) {
        // Lines about connections, replies and transfers do not match and are left out. The
        // capture is greedy up to the quote that ends the line, so quotes within an argument stay
        // part of it.
        const QRegularExpressionMatch match = command.match(line);
        if (match.hasMatch())
            found << match.captured(1);
    }
    return found;
}

QStringList FtpsTestServer::commandsNamed(const QString &verb) const
{
    QStringList named;
    for (const QString &command : commands()) {
        // The verb is the text before the first space: "STOR a.jpg" gives "STOR", and a command
        // without an argument is its own verb. Upper and lower case must match.
        if (command.section(u' ', 0, 0) == verb)
            named << command;
    }
    return named;
}

} // namespace vorlinex::test
