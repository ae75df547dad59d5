#include "http/http_server_control.h"

#include "base/atomic_file.h"
#include "base/ini_file.h"
#include "base/station_log.h"
#include "http/echo_request.h"
#include "http/host_info.h"

#include <QFileInfo>
#include <QMetaObject>

namespace vorlinex {

namespace {

constexpr std::chrono::milliseconds kEchoTimeout{800};
const QString kPasswordMissing = QStringLiteral(
    "Anmeldung verlangt, aber kein Passwort gesetzt: jede Anfrage wird abgewiesen, bis ein Passwort eingetragen ist.");
// The server listens on every IPv4 address: bound to one learned address it
// would shut out the station's own clients on localhost.
const QString kListenAddress = QStringLiteral("0.0.0.0");

} // namespace

HttpServerControl::HttpServerControl(HttpSettings &settings, QString programPath, const Clock &clock,
                                     HttpServerLimits limits, SessionTiming sessionTiming, QObject *parent)
    : QObject(parent), settings_(settings), programPath_(std::move(programPath)), handler_(*this, clock),
      server_(handler_, limits, std::move(sessionTiming)), echo_(sendEchoRequest), password_(configuredHttpPassword())
{
    handler_.setCredentials(settings_.userName, password_);
    caption_ = QStringLiteral("HTTP-Server inactive IP:") + LocalIPList();
}

HttpServerControl::~HttpServerControl()
{
    // Connections and sessions end before the handler they report to.
    server_.stop();
}

void HttpServerControl::setUserName(const QString &userName)
{
    settings_.userName = userName;
    handler_.setCredentials(userName, password_);
}

void HttpServerControl::setPassword(const QString &password)
{
    password_ = password;
    handler_.setCredentials(settings_.userName, password_);
}

void HttpServerControl::AddLogLine(const QString &line)
{
    if (!LogEnabled)
        return;
    std::lock_guard guard(LogLock);
    QMetaObject::invokeMethod(
        this, [this, line] { appendLogLine(line, true); }, Qt::QueuedConnection);
}

void HttpServerControl::logDirectly(const QString &line)
{
    // Bypasses the switch and the limit, but keeps its place in the order.
    std::lock_guard guard(LogLock);
    QMetaObject::invokeMethod(
        this, [this, line] { appendLogLine(line, false); }, Qt::QueuedConnection);
}

void HttpServerControl::appendLogLine(const QString &line, bool limited)
{
    logLines_.append(line);
    emit logLineAppended(line);
    if (limited && logLines_.size() > kMaxLogLines) {
        logLines_.removeFirst();
        emit firstLogLineRemoved();
    }
}

void HttpServerControl::ToggleSessionEntry(const QString &sessionId, bool started)
{
    if (!LogEnabled)
        return;
    std::lock_guard guard(LogLock);
    QMetaObject::invokeMethod(
        this,
        [this, sessionId, started] {
            if (sessionIds_.removeOne(sessionId)) {
                emit sessionEntryRemoved(sessionId);
            } else if (started) {
                sessionIds_.append(sessionId);
                emit sessionEntryAdded(sessionId);
            }
        },
        Qt::QueuedConnection);
}

void HttpServerControl::setHttpLamp(LampColor color)
{
    QMetaObject::invokeMethod(
        this, [this, color] { emit lampChanged(color); }, Qt::QueuedConnection);
}

bool HttpServerControl::endSession(const QString &sessionId)
{
    return server_.endSession(sessionId);
}

void HttpServerControl::ICMPReply(const QString &address)
{
    lstreplies_.append(address);
}

void HttpServerControl::sendEcho()
{
    const QString host = LocalIPList();
    try {
        // With several addresses the first one answers for the station.
        const QString first = host.split(QStringLiteral("\r\n")).constFirst();
        if (first.isEmpty())
            throw std::runtime_error("no local address");
        ICMPReply(echo_(first, kEchoTimeout));
    } catch (const std::exception &) {
        logDirectly(QStringLiteral("Host not reachable !"));
        lstreplies_.append(QStringLiteral("Ping Error on ") + host);
    }
}

void HttpServerControl::acActivateExecute()
{
    active_ = !active_;
    caption_ =
        QLatin1String(active_ ? "HTTP-Server active" : "HTTP-Server inactive") + QStringLiteral(" IP:") + LocalIPList();
    emit captionChanged(caption_);

    sessionIds_.clear();
    emit sessionListCleared();

    sendEcho();

    if (!server_.listening() && !QFileInfo(settings_.root).isDir()) {
        AddLogLine(QStringLiteral("Web root folder (%1) not found.").arg(settings_.root));
        active_ = false;
    } else if (active_) {
        switchOn();
    } else {
        switchOff();
    }
    emit activeChanged(active_);
}

void HttpServerControl::switchOn()
{
    bool isNumber = false;
    quint16 port = settings_.port.trimmed().toUShort(&isNumber);
    if (!isNumber)
        port = 80;
    LogEnabled = settings_.enableLog;
    server_.setSessionsEnabled(manageSessions_);
    HttpRunSettings run;
    run.root = QFileInfo(settings_.root).absoluteFilePath();
    run.stationFolder = programPath_;
    run.index = index_;
    run.authentication = settings_.authentication;
    run.manageSessions = manageSessions_;
    handler_.setRunSettings(run);
    // The user name may have come from the settings file since it was last set.
    handler_.setCredentials(settings_.userName, password_);
    try {
        server_.listen(port);
        setHttpLamp(LampColor::Gruen);
        AddLogLine(QStringLiteral("Listening for HTTP connections on %1:%2.").arg(kListenAddress).arg(server_.port()));
        if (settings_.authentication && password_.isEmpty()) {
            AddLogLine(kPasswordMissing);
            stationLog().warning(kPasswordMissing);
        }
    } catch (const ListenError &e) {
        active_ = false;
        AddLogLine(QStringLiteral("Exception %1 in Activate. Error is:\"%2\".")
                       .arg(QLatin1String(ListenError::kind), QString::fromStdString(e.what())));
    }
}

void HttpServerControl::switchOff()
{
    server_.stop();
    setHttpLamp(LampColor::Grau);
    AddLogLine(QStringLiteral("Stop listening."));
}

std::optional<QString> HttpServerControl::writeLogFile() const
{
    QString text;
    for (const QString &line : logLines_)
        text += line + QStringLiteral("\r\n");
    return writeFileAtomically(logFilePath(), toWindows1252(text), Durability::Transient);
}

} // namespace vorlinex
