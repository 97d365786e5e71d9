#ifndef KT7TEST_CHILDERRORCAPTURE_H
#define KT7TEST_CHILDERRORCAPTURE_H

#include <QByteArray>
#include <QTemporaryFile>

namespace KT7Test {

// Sends this process's standard error to a file while it lives, so that the
// lines of children it starts meanwhile (detached ones too, and theirs) can
// be read: a program started by the code under test tells what it did.
// Everything captured is written to the real standard error at the end.
class ChildErrorCapture
{
public:
    ChildErrorCapture();
    ~ChildErrorCapture();
    ChildErrorCapture(const ChildErrorCapture&) = delete;
    ChildErrorCapture& operator=(const ChildErrorCapture&) = delete;

    bool isValid() const { return m_saved >= 0; }
    // What reached standard error so far.
    QByteArray text() const;

private:
    QTemporaryFile m_file;
    int m_saved = -1;
};

} // namespace KT7Test

#endif // KT7TEST_CHILDERRORCAPTURE_H
