/*
 * Takes the login password from the process environment: one variable's value directly, else the
 * content of the file that another variable names.
 */
#include "ftp/ftp_password.h"

#include "base/station_log.h"

#include <QFile>

namespace vorlinex {

std::optional<QString> ftpPasswordFromEnvironment()
{
    // Set but empty also counts: the file is then not tried.
    if (qEnvironmentVariableIsSet("VORLINEX_FTP_PASSWORD"))
        return qEnvironmentVariable("VORLINEX_FTP_PASSWORD");
    if (!qEnvironmentVariableIsSet("VORLINEX_FTP_PASSWORD_FILE"))
        return std::nullopt;
    QFile file(qEnvironmentVariable("VORLINEX_FTP_PASSWORD_FILE"));
    if (!file.open(QIODevice::ReadOnly)) {
        stationLog().error(QStringLiteral("FTP-Passwortdatei %1 kann nicht gelesen werden").arg(file.fileName()));
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    // LF goes before CR, so "abc\r\n" gives "abc"; other whitespace stays.
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    if (bytes.endsWith('\r'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

} // namespace vorlinex
