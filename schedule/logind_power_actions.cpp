#include "schedule/logind_power_actions.h"

#include <QDBusMessage>
#include <QVariant>

namespace vorlinex {

LogindPowerActions::LogindPowerActions(const QDBusConnection &bus, StationLog &log) : bus_(bus), log_(log)
{
}

void LogindPowerActions::reboot()
{
    request(QStringLiteral("Reboot"));
}

void LogindPowerActions::powerOff()
{
    request(QStringLiteral("PowerOff"));
}

void LogindPowerActions::suspend()
{
    ask(QStringLiteral("CanHibernate"), hibernateAllowed_);
    ask(QStringLiteral("CanSuspend"), suspendAllowed_);
    request(QStringLiteral("Suspend"));
}

void LogindPowerActions::request(const QString &method)
{
    // false: do not ask other applications or the user first; the station has already closed its own work.
    call(method, {false});
}

void LogindPowerActions::ask(const QString &method, bool &allowed)
{
    const QDBusMessage reply = call(method, {});
    if (reply.type() != QDBusMessage::ReplyMessage)
        return;
    const QString answer = reply.arguments().value(0).toString();
    allowed = answer == QLatin1String("yes") || answer == QLatin1String("challenge");
}

QDBusMessage LogindPowerActions::call(const QString &method, const QVariantList &arguments)
{
    // A plain method call rather than an interface object: that would first
    // introspect logind, a second round trip that can hang as well.
    QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                                          QStringLiteral("/org/freedesktop/login1"),
                                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
    message.setArguments(arguments);
    const QDBusMessage reply = bus_.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        log_.error(
            QStringLiteral("logind %1 fehlgeschlagen: %2 (%3)").arg(method, reply.errorMessage(), reply.errorName()));
    return reply;
}

} // namespace vorlinex
