#ifndef KT7TEST_FAKETOOLS_H
#define KT7TEST_FAKETOOLS_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace KT7Test {

// Recording stand-ins for system tools, first on PATH while the object lives.
// Each call of a fake appends its arguments to a log and prints what the
// test told it, then exits with the code the test chose (0 by default).
// Every test must check isValid(): behind the fakes, the refusing stand-ins
// of every test program answer, so a missing fake fails but reaches nothing real.
class FakeTools
{
public:
    // The destructive tools no test may ever run for real.
    static QStringList destructiveTools();

    explicit FakeTools(const QStringList& tools = destructiveTools());
    ~FakeTools();
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // True only when every fake was made and is the one PATH finds for its name.
    bool isValid() const;
    QString binDir() const;

    // Adds one more fake (or replaces its script) while the object lives.
    bool addTool(const QString& tool);
    // From now on the tool is the program (a desktop stand-in of the run
    // data, say) instead of a recording fake; its calls are not recorded.
    bool standIn(const QString& tool, const QString& program);
    void setOutput(const QString& tool, const QByteArray& output);
    void setExitCode(const QString& tool, int code);
    // The fake writes its output into the file named by the argument after
    // option (e.g. "-out"), before its delay, instead of to standard output.
    void setOutputFileOption(const QString& tool, const QString& option);
    // The same for the file named by the rest of an argument that begins
    // with prefix, without a closing "'" (e.g. ".backup '<file>'").
    void setOutputFilePrefix(const QString& tool, const QString& prefix);
    // From now on a successful "mount <device> <folder>" adds its line to the
    // mount table file (as the kernel writes it, blanks as "\040") and a
    // successful "umount <folder or device>" removes it again.
    void keepMountTable(const QString& tablePath);
    // The fake sleeps this long before it answers (for time-out tests).
    void setDelaySeconds(const QString& tool, double seconds);
    // From now on the fake, once its call is recorded, waits until release()
    // (two minutes at most), so that a test sees what goes on while it runs;
    // a caller that waits for the tool shows as a call past its hold.
    void hold(const QString& tool);
    void release(const QString& tool);
    // Calls of the tool that went on past their hold (all calls of a fake
    // never held); a killed fake never does.
    int callsPastHold(const QString& tool) const;

    // Arguments of each call, oldest first.
    QList<QStringList> calls(const QString& tool) const;
    // The process id of each call, oldest first, known once its call is.
    QList<qint64> processIds(const QString& tool) const;
    // Every call of every fake as "tool arg1 arg2 ...", in the order they ran.
    QStringList callOrder() const;
    void clearCalls();

private:
    // Empty when the fakes have no folder.
    QString folder() const;
    QString file(const QString& tool, const char* suffix) const;
    void writeText(const QString& path, const QByteArray& content) const;

    // Null when there is no usable temporary folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_previousPath;
    QStringList m_tools;
    bool m_complete = true;
};

} // namespace KT7Test

#endif // KT7TEST_FAKETOOLS_H
