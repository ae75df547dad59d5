// The power actions against a real D-Bus peer: a private dbus-daemon with a
// stand-in logind that records what reaches it.
#include "schedule/logind_power_actions.h"
#include "support/private_bus.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <optional>

namespace vorlinex {
namespace {

using test::PrivateBus;

// A log whose lines the test can read.
struct CapturedLog {
    // The log writes into lines through the captured this, so lines is declared first: it exists
    // before log and is destroyed after it. A copy of this struct would go on writing into the
    // original's lines, so the tests keep it as a local and pass on log alone.
    QStringList lines;
    StationLog log{[this](const QByteArray &line) { lines << QString::fromUtf8(line); }};
};

// The bus with the stand-in logind on it.
::testing::AssertionResult started(PrivateBus &bus, const QStringList &logindOptions = {})
{
    if (!bus.start() || !bus.startFakeLogind(logindOptions))
        return ::testing::AssertionFailure() << bus.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

TEST(LogindPowerActions, AllRequestsReachLogindInOrderWithoutAsking)
{
    // The bus is declared first and so outlives the actions that hold a connection to it.
    PrivateBus bus;
    ASSERT_TRUE(started(bus));
    CapturedLog captured;
    LogindPowerActions actions(bus.connect(), captured.log);

    // All three wishes are set together to show that none cancels another: a reboot request does
    // not keep the power-off or the standby from being sent.
    carryOutPowerRequests({.rebootOnClose = true, .shutdownOnClose = true, .standbyOnClose = true}, actions);

    // An entry is the method's name followed by its argument. The false is logind's interactive
    // flag, which keeps it from prompting for authorisation. Standby accounts for three of the
    // five calls: two questions, then Suspend.
    const QStringList expected{QStringLiteral("Reboot false"), QStringLiteral("PowerOff false"),
                               QStringLiteral("CanHibernate"), QStringLiteral("CanSuspend"),
                               QStringLiteral("Suspend false")};
    EXPECT_EQ(bus.recordedCalls(), expected);
    EXPECT_TRUE(captured.lines.isEmpty()) << captured.lines.join(QString()).toStdString();
}

TEST(LogindPowerActions, StandbyKeepsLogindsAnswersAndSuspendsWhateverTheySay)
{
    struct Case {
        const char *canHibernate;
        const char *canSuspend;
        bool hibernateAllowed;
        bool suspendAllowed;
    };
    // The stored answer is true for "yes" and "challenge" and false for "no" and "na". The rows
    // mix them so that swapped answers would show: in the second, "challenge" with "no" must give
    // true for hibernate and false for suspend.
    const Case cases[] = {
        {"yes", "yes", true, true},
        {"challenge", "no", true, false},
        {"na", "challenge", false, true},
        {"no", "na", false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("CanHibernate ") + c.canHibernate + ", CanSuspend " + c.canSuspend);
        PrivateBus bus;
        ASSERT_TRUE(started(bus,
                            {QStringLiteral("--can-hibernate"), QString::fromLatin1(c.canHibernate),
                             QStringLiteral("--can-suspend"), QString::fromLatin1(c.canSuspend)}));
        CapturedLog captured;
        LogindPowerActions actions(bus.connect(), captured.log);

        actions.suspend();

        EXPECT_EQ(actions.hibernateAllowed(), c.hibernateAllowed);
        EXPECT_EQ(actions.suspendAllowed(), c.suspendAllowed);
        // Index 2 is the call after the two questions. In the last row both answers are negative
        // and Suspend is still sent. value() gives an empty string if fewer calls arrived, so the
        // check fails instead of reading past the list.
        EXPECT_EQ(bus.recordedCalls().value(2), QStringLiteral("Suspend false"));
        EXPECT_TRUE(captured.lines.isEmpty()) << captured.lines.join(QString()).toStdString();
    }
}

TEST(LogindPowerActions, WithoutLogindEveryRequestEndsAtOnceAndIsLogged)
{
    struct Case {
        const char *name;
        bool withDaemon;
    };
    for (const Case c : {Case{"bus without logind", true}, Case{"no bus at all", false}}) {
        SCOPED_TRACE(c.name);
        PrivateBus bus;
        // Optional, because the two cases build it from different connections and because it has
        // to be destroyed by hand before its named connection is closed.
        std::optional<LogindPowerActions> actions;
        CapturedLog captured;
        if (c.withDaemon) {
            ASSERT_TRUE(bus.start()) << bus.errorString().toStdString();
            actions.emplace(bus.connect(), captured.log);
        } else {
            // Nothing listens at this path, so the connection object exists but is not connected.
            // The name is needed again below to remove it from Qt's list of connections.
            actions.emplace(QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/vorlinex-bus"),
                                                          QStringLiteral("vorlinex-no-bus")),
                            captured.log);
        }

        // The time covers all five calls together, so even one of them waiting out its timeout
        // would break the limit.
        QElapsedTimer elapsed;
        elapsed.start();
        carryOutPowerRequests({.rebootOnClose = true, .shutdownOnClose = true, .standbyOnClose = true}, *actions);

        // An absent peer is known at once; only a silent one needs the timeout.
        EXPECT_LT(elapsed.elapsed(), LogindPowerActions::kCallTimeoutMs);
        // No question was ever answered here, so both values are still the ones the object starts
        // with.
        EXPECT_FALSE(actions->hibernateAllowed());
        EXPECT_FALSE(actions->suspendAllowed());
        const QStringList methods{QStringLiteral("Reboot"), QStringLiteral("PowerOff"), QStringLiteral("CanHibernate"),
                                  QStringLiteral("CanSuspend"), QStringLiteral("Suspend")};
        // One line for each failed call, the two questions included. This is an ASSERT because the
        // loop below indexes captured.lines by the same count.
        ASSERT_EQ(captured.lines.size(), methods.size()) << captured.lines.join(QString()).toStdString();
        for (qsizetype i = 0; i < methods.size(); ++i)
            EXPECT_TRUE(captured.lines[i].contains(QStringLiteral("Fehler: logind ") + methods[i] + QLatin1Char(' ')))
                << captured.lines[i].toStdString();
        // The actions go first, while the log and the connection they were given still exist. With
        // a daemon running no connection has this name, and Qt then does nothing.
        actions.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("vorlinex-no-bus"));
    }
}

TEST(LogindPowerActions, FailedQueryKeepsThePreviousAnswer)
{
    PrivateBus bus;
    ASSERT_TRUE(started(bus,
                        {QStringLiteral("--can-hibernate"), QStringLiteral("yes"), QStringLiteral("--can-suspend"),
                         QStringLiteral("challenge")}));
    CapturedLog captured;
    LogindPowerActions actions(bus.connect(), captured.log);
    // This first round stores true for both: "yes" for hibernate and "challenge" for suspend.
    actions.suspend();
    // The daemon keeps running without logind, so the second round fails for want of a receiver,
    // not of a bus.
    ASSERT_TRUE(bus.stopFakeLogind()) << bus.errorString().toStdString();

    actions.suspend();

    EXPECT_TRUE(actions.hibernateAllowed());
    EXPECT_TRUE(actions.suspendAllowed());
    // The three lines are CanHibernate, CanSuspend and Suspend of the second round; the first
    // round logged nothing. A failed question is thus logged but does not turn its stored answer
    // to false.
    EXPECT_EQ(captured.lines.size(), 3) << captured.lines.join(QString()).toStdString();
}

TEST(LogindPowerActions, SilentLogindIsGivenUpAfterTheCallTimeout)
{
    PrivateBus bus;
    ASSERT_TRUE(started(bus, {QStringLiteral("--silent")}));
    CapturedLog captured;
    LogindPowerActions actions(bus.connect(), captured.log);

    QElapsedTimer elapsed;
    elapsed.start();
    actions.reboot();

    // Well below D-Bus's own default of 25 s, which would hold the closing station.
    EXPECT_LT(elapsed.elapsed(), 3 * LogindPowerActions::kCallTimeoutMs);
    // The request did arrive. The timeout ends the waiting, it does not take the call back.
    EXPECT_EQ(bus.recordedCalls(), QStringList{QStringLiteral("Reboot false")});
    ASSERT_EQ(captured.lines.size(), 1);
    EXPECT_TRUE(captured.lines[0].contains(QStringLiteral("org.freedesktop.DBus.Error.NoReply")))
        << captured.lines[0].toStdString();
}

// The station itself builds its actions with the defaults: the system bus,
// which the environment can point elsewhere before its first use.
TEST(LogindPowerActions, DefaultsUseTheSystemBusNamedByTheEnvironment)
{
    PrivateBus bus;
    ASSERT_TRUE(started(bus));
    // Qt opens the shared system bus connection at its first use and keeps it for the process, so
    // the variable must be set before that. It also stays set for the tests that run after this
    // one in the same process.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", bus.address().toUtf8());
    // Never send a power request to the computer's own logind.
    ASSERT_EQ(PrivateBus::busId(QDBusConnection::systemBus()), PrivateBus::busId(bus.connect()))
        << "the system bus was opened before this test could redirect it";

    LogindPowerActions actions;
    actions.powerOff();

    EXPECT_EQ(bus.recordedCalls(), QStringList{QStringLiteral("PowerOff false")});
}

} // namespace
} // namespace vorlinex
