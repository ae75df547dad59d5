#pragma once

// A process a test starts to stand in for a peer (a server, a bus, a
// keyring). It is killed when the test process ends in any way: a test that
// crashes must not leave its helpers running, holding the output pipes that
// the test runner waits on.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace vorlinex::test {

class HelperProcess : public QProcess {
public:
    HelperProcess()
    {
        // Started from the test's main thread, whose end is the test's end.
        setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    }
};

} // namespace vorlinex::test
