// Linked into every test program: before main() runs, a stand-in for every
// destructive tool goes first on PATH. It refuses, so a test that forgets its
// recording fakes (or whose fakes could not be made) fails instead of
// reaching the real tool. Without the stand-ins the program does not start.

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/support/refusingtools/destructivetools.h"

namespace {

const char kScript[] =
    "#!/bin/sh\n"
    "echo \"refused: $(basename \"$0\") is never run by a test; use KT7Test::FakeTools\" >&2\n"
    "exit 126\n";

bool writeStandIn(const QString& path)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 size = sizeof(kScript) - 1;
    const bool written = script.write(kScript, size) == size;
    script.close();
    return written && script.error() == QFileDevice::NoError
           && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                    | QFileDevice::ExeGroup);
}

class RefusingTools
{
public:
    RefusingTools()
    {
        // An unusable TMPDIR gives an empty path; a folder made from it would land in "/".
        const QString temp = QDir::tempPath();
        if (!temp.isEmpty())
            m_dir.reset(new QTemporaryDir(temp + QStringLiteral("/kt7-refusing-tools-XXXXXX")));
        bool ok = m_dir && m_dir->isValid();
        for (const QString& tool : KT7Test::destructiveToolNames())
            ok = ok && writeStandIn(m_dir->filePath(tool));
        if (!ok) {
            std::fprintf(stderr, "The refusing stand-ins of the destructive tools could not be made in %s\n",
                         qPrintable(QDir::tempPath()));
            std::abort();
        }
        const QByteArray folder = QFile::encodeName(m_dir->path());
        qputenv(KT7Test::refusingToolsVariable(), folder);
        qputenv("PATH", folder + ':' + qgetenv("PATH"));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

const RefusingTools refusingTools;

} // namespace
