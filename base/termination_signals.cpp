/*
 * Carries a signal from its handler to the event loop as one byte through a socket pair. The pair
 * is shared by the whole process, so one instance may exist at a time.
 */
#include "base/termination_signals.h"

#include <QSocketNotifier>

#include <csignal>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace vorlinex {

namespace {
// The handler may only write to a descriptor; the event loop reads the other end.
int signalPipe[2] = {-1, -1};

void onSignal(int signalNumber)
{
    const unsigned char code = static_cast<unsigned char>(signalNumber);
    // SIGTERM goes in as byte 15 and comes out as terminationRequested(15).
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &code, 1);
}
} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0)
        throw std::runtime_error("cannot create the signal pipe");
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char code = 0;
        if (::read(signalPipe[1], &code, 1) == 1)
            emit terminationRequested(code);
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // The handlers are installed last, when the pair they write to is open.
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    // Default handling returns before the descriptors close, so that no late signal writes to a
    // closed one.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    delete notifier_;
    notifier_ = nullptr;
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe[0] = signalPipe[1] = -1;
}

} // namespace vorlinex
