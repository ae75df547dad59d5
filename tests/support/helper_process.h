#pragma once

// A process a test starts to stand in for a peer (a server, a bus, a
// keyring). It is killed when the test process ends in any way: a test that
// crashes must not leave its helpers running, holding the output pipes that
// the test runner waits on.

#include <QProcess>
#include <QStringList>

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

// Runs a command-line tool (a key or certificate maker) in `folder` to its
// end: false, with the command and its complaint in `error`, unless it ended
// with exit code 0 within 30 s.
inline bool runTool(const QString &folder, const QString &program, const QStringList &arguments, QString &error,
                    QByteArray *output = nullptr)
{
    QProcess tool;
    tool.setWorkingDirectory(folder);
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        error = program + u' ' + arguments.join(u' ') + QStringLiteral(" failed: ")
            + QString::fromLocal8Bit(tool.readAllStandardError());
        return false;
    }
    if (output)
        *output = tool.readAllStandardOutput();
    return true;
}

} // namespace vorlinex::test
