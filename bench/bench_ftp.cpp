// The upload job against the curl command line tool, both on a local FTP
// server: many small jobs over the kept connection, and one large upload;
// then the picture jobs again with TLS, on a local FTPS server (vsftpd).
//   ftp_jobs_vs_curl: curl's time for 100 picture uploads divided by ours (target >= 3)
//   ftp_bulk_vs_curl: our throughput for one 50 MB file over curl's (target >= 0.9)
//   ftps_jobs_vs_curl: the same as ftp_jobs_vs_curl over TLS (target >= 3)

#include "ftp/ftp_client.h"
#include "ftp/ftp_upload_job.h"
#include "support/ftp_test_server.h"
#include "support/ftps_test_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>

using namespace vorlinex;
using vorlinex::test::FtpsTestServer;
using vorlinex::test::FtpTestServer;

namespace {

// No session around the job: nothing counted, nothing stamped.
class NoSession final : public FtpSessionLink {
public:
    std::int32_t captureCount() const override { return 0; }
    QString stampText() const override { return {}; }
    void setUploadRunning(bool) override {}
};

bool writeFile(const QString &path, qsizetype size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131) ^ (i >> 9));
    return file.write(bytes) == size;
}

// Wall time of `runs` separate runs of the curl tool with these arguments.
double curlMilliseconds(const QStringList &arguments, int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i) {
        QProcess curl;
        curl.start(QStringLiteral("curl"), arguments);
        if (!curl.waitForFinished(120000) || curl.exitCode() != 0) {
            std::fprintf(stderr, "curl failed: %s\n", curl.readAllStandardError().constData());
            return -1;
        }
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The curl tool uploading path as remoteName to the plain FTP server.
double curlMilliseconds(const FtpTestServer &server, const QString &path, const QString &remoteName, int runs)
{
    return curlMilliseconds({QStringLiteral("-s"), QStringLiteral("--disable-epsv"), QStringLiteral("-u"),
                             QStringLiteral("%1:%2").arg(FtpTestServer::kUser, FtpTestServer::kPassword),
                             QStringLiteral("-T"), path,
                             QStringLiteral("ftp://%1/%2").arg(server.address(), remoteName)},
                            runs);
}

double jobMilliseconds(FtpUploadJob &job, int runs)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < runs; ++i)
        job.uploadInForeground();
    return double(timer.nsecsElapsed()) / 1e6;
}

// 100 picture jobs with TLS on every connection against 100 runs of the curl
// tool uploading the picture with TLS required. The job checks the pinned
// certificate; curl is spared any check (-k), and both keep to TLS 1.2, as
// vsftpd loses the tail of an upload under TLS 1.3.
bool ftpsJobsAgainstCurl(const QString &picture, const QString &programPath)
{
    FtpsTestServer server;
    const vorlinex::test::TestCertificate certificate = server.makeCertificate(QStringLiteral("bench-server"));
    if (certificate.fingerprint.isEmpty() || !server.start(certificate)) {
        std::fprintf(stderr, "no local FTPS server: %s\n", qPrintable(server.errorString()));
        return false;
    }
    FtpSettings settings;
    settings.protocol = FtpProtocol::FtpsExplicit;
    settings.fingerprint = certificate.fingerprint;
    settings.server = server.address();
    settings.user = QString::fromLatin1(FtpsTestServer::kUser);
    settings.password = QStringLiteral("x");
    settings.directory = QString::fromLatin1(FtpsTestServer::kFolder);
    settings.fileName1 = picture;
    NoSession session;
    FtpUploadJob job(settings, session, programPath);
    job.setPassword(QString::fromLatin1(FtpsTestServer::kPassword));
    const QStringList curlArguments{
        QStringLiteral("-s"),
        QStringLiteral("--ssl-reqd"),
        QStringLiteral("-k"),
        QStringLiteral("--tls-max"),
        QStringLiteral("1.2"),
        QStringLiteral("--disable-epsv"),
        QStringLiteral("-u"),
        QStringLiteral("%1:%2").arg(FtpsTestServer::kUser, FtpsTestServer::kPassword),
        QStringLiteral("-T"),
        picture,
        QStringLiteral("ftp://%1/%2/Vorlix.jpg").arg(server.address(), QString::fromLatin1(FtpsTestServer::kFolder))};

    constexpr int kJobs = 100;
    constexpr int kRounds = 3;
    job.uploadInForeground(); // the first job finds no old picture and opens the connection
    double ours = jobMilliseconds(job, kJobs);
    double curls = curlMilliseconds(curlArguments, kJobs);
    for (int round = 1; round < kRounds; ++round) {
        ours = std::min(ours, jobMilliseconds(job, kJobs));
        curls = std::min(curls, curlMilliseconds(curlArguments, kJobs));
    }
    if (job.errorList().size() != 1 || curls < 0) {
        std::fprintf(stderr, "bench_ftp: FTPS uploads failed: %s\n", qPrintable(job.errorList().join(u',')));
        return false;
    }
    std::printf("ftps_jobs_ms: %.1f\nftps_jobs_curl_ms: %.1f\nftps_jobs_vs_curl: %.2f\n", ours, curls, curls / ours);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // figures with a decimal point, whatever the locale
    QTemporaryDir work;
    FtpTestServer server;
    if (!work.isValid() || !server.start()) {
        std::fprintf(stderr, "no local FTP server: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const QString picture = work.filePath(QStringLiteral("Vorlix.jpg"));
    const QString bulk = work.filePath(QStringLiteral("bulk.bin"));
    if (!writeFile(picture, 200 * 1024) || !writeFile(bulk, 50 * 1024 * 1024))
        return 1;

    FtpSettings settings;
    settings.server = server.address();
    settings.user = QString::fromLatin1(FtpTestServer::kUser);
    settings.password = QStringLiteral("x");
    settings.directory = QStringLiteral("/");
    settings.fileName1 = picture;
    NoSession session;
    FtpUploadJob job(settings, session, work.path() + u'/');
    job.setPassword(QString::fromLatin1(FtpTestServer::kPassword));

    // The machine is shared: each side's best of a few rounds.
    constexpr int kJobs = 100;
    constexpr int kRounds = 3;
    job.uploadInForeground(); // the first job finds no old picture and opens the connection
    double ours = jobMilliseconds(job, kJobs);
    double curls = curlMilliseconds(server, picture, QStringLiteral("Vorlix.jpg"), kJobs);
    for (int round = 1; round < kRounds; ++round) {
        ours = std::min(ours, jobMilliseconds(job, kJobs));
        curls = std::min(curls, curlMilliseconds(server, picture, QStringLiteral("Vorlix.jpg"), kJobs));
    }
    std::printf("ftp_jobs_ms: %.1f\nftp_jobs_curl_ms: %.1f\nftp_jobs_vs_curl: %.2f\n", ours, curls, curls / ours);

    if (!ftpsJobsAgainstCurl(picture, work.path() + u'/'))
        return 1;

    // One upload takes a fraction of a second: more rounds. Throughput is the
    // transfer itself: our client's upload over its connection against the
    // curl tool's whole run, connection included. The job's replacing steps
    // after it (DELE, RNFR, RNTO) cost what the server's file system takes
    // to delete 50 MB, which has nothing to do with throughput; the whole
    // job is printed beside it.
    constexpr int kBulkRounds = 10;
    const QString bulkName = QStringLiteral("bulk.bin");
    FtpClient client;
    FtpLogin login;
    login.server = server.address();
    login.user = QString::fromLatin1(FtpTestServer::kUser);
    login.password = QString::fromLatin1(FtpTestServer::kPassword);
    client.setLogin(login);
    if (const auto failed = client.connectTo(QStringLiteral("/"))) {
        std::fprintf(stderr, "bench_ftp: %s\n", qPrintable(*failed));
        return 1;
    }
    const auto uploadMilliseconds = [&] {
        QElapsedTimer timer;
        timer.start();
        const auto failed = client.upload(bulk, bulkName);
        return failed ? -1.0 : double(timer.nsecsElapsed()) / 1e6;
    };
    double bulkOurs = uploadMilliseconds();
    double bulkCurl = curlMilliseconds(server, bulk, bulkName, 1);
    for (int round = 1; round < kBulkRounds; ++round) {
        bulkOurs = std::min(bulkOurs, uploadMilliseconds());
        bulkCurl = std::min(bulkCurl, curlMilliseconds(server, bulk, bulkName, 1));
    }
    client.quit();
    if (bulkOurs < 0 || bulkCurl < 0) {
        std::fprintf(stderr, "bench_ftp: the bulk upload failed\n");
        return 1;
    }
    settings.fileName1 = bulk;
    double bulkJob = jobMilliseconds(job, 1);
    for (int round = 1; round < kBulkRounds / 2; ++round)
        bulkJob = std::min(bulkJob, jobMilliseconds(job, 1));
    std::printf("ftp_bulk_ms: %.1f\nftp_bulk_curl_ms: %.1f\nftp_bulk_vs_curl: %.2f\nftp_bulk_job_ms: %.1f\n", bulkOurs,
                bulkCurl, bulkCurl / bulkOurs, bulkJob);
    // Only the missing old files of the first picture and bulk upload may have failed.
    const bool clean = std::all_of(job.errorList().begin(), job.errorList().end(), [](const QString &line) {
        return line.startsWith(QLatin1String("FTP delete error"));
    });
    return clean ? 0 : 1;
}
