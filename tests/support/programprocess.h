#ifndef KT7TEST_PROGRAMPROCESS_H
#define KT7TEST_PROGRAMPROCESS_H

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace KT7Test {

// A program started by a test as from a fresh shell: every signal at its
// default action and none blocked, however this test program was started.
// Ignored signals outlive exec (a script's "&" ignores SIGINT and SIGQUIT,
// nohup SIGHUP), and a program rightly installs no handler for a signal its
// starter ignores: a test that sends one would wait in vain.
class ProgramProcess : public QProcess
{
public:
    using QProcess::QProcess;

protected:
    void setupChildProcess() override;
};

// Starts the instrument program on the desktop platform (KT7_PLATFORM=desktop,
// output and errors merged) in the folder given, the system root of the test,
// and waits until it logs the line given (its first screen by default). The
// output read so far is kept in output. False when it did not start, ended, or
// did not log the line in time. The program (or the script that starts it)
// gets the arguments given.
bool startDesktopProgram(ProgramProcess& program, const QString& programPath, const QString& folder,
                         QByteArray& output, const QByteArray& awaited = "First screen shown",
                         const QStringList& arguments = QStringList());

} // namespace KT7Test

#endif // KT7TEST_PROGRAMPROCESS_H
