#include "tests/support/faketools.h"

#include <QDir>
#include <QFile>

namespace KT7Test {

namespace {

// Arguments are separated by the unit separator and calls by the record
// separator, so arguments with blanks or line feeds survive the log.
// "command -p" takes the system's cat, so that "cat" itself can be faked.
const char kScript[] =
    "#!/bin/sh\n"
    "dir=\"$(dirname \"$0\")/..\"\n"
    "tool=\"$(basename \"$0\")\"\n"
    "record=\"$( { printf '%s' \"$tool\"; for a in \"$@\"; do printf '\\037%s' \"$a\"; done;"
    " printf '\\036'; } )\"\n"
    "printf '%s' \"$record\" >> \"$dir/calls.log\"\n"
    "printf '%s' \"$record\" >> \"$dir/$tool.calls\"\n"
    "if [ -f \"$dir/$tool.delay\" ]; then sleep \"$(command -p cat \"$dir/$tool.delay\")\"; fi\n"
    "if [ -f \"$dir/$tool.out\" ]; then command -p cat \"$dir/$tool.out\"; fi\n"
    "if [ -f \"$dir/$tool.rc\" ]; then exit \"$(command -p cat \"$dir/$tool.rc\")\"; fi\n"
    "exit 0\n";

// Each record is the tool name followed by its arguments.
QList<QStringList> splitCalls(const QByteArray& log)
{
    QList<QStringList> result;
    for (const QByteArray& record : log.split('\x1e')) {
        if (record.isEmpty())
            continue;
        QStringList fields;
        for (const QByteArray& part : record.split('\x1f'))
            fields << QString::fromLocal8Bit(part);
        result << fields;
    }
    return result;
}

} // namespace

QStringList FakeTools::destructiveTools()
{
    return {QStringLiteral("shutdown"), QStringLiteral("reboot"), QStringLiteral("poweroff"),
            QStringLiteral("date"), QStringLiteral("hwclock"), QStringLiteral("systemctl"),
            QStringLiteral("ifconfig"), QStringLiteral("mount"), QStringLiteral("umount"),
            QStringLiteral("lpadmin"), QStringLiteral("flash_erase"), QStringLiteral("nandwrite"),
            QStringLiteral("opkg")};
}

FakeTools::FakeTools(const QStringList& tools)
    : m_previousPath(qgetenv("PATH"))
{
    if (!m_dir.isValid())
        return;
    QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
    for (const QString& tool : tools)
        addTool(tool);
    qputenv("PATH", QFile::encodeName(binDir()) + ':' + m_previousPath);
}

FakeTools::~FakeTools()
{
    qputenv("PATH", m_previousPath);
}

bool FakeTools::isValid() const
{
    return m_dir.isValid();
}

QString FakeTools::binDir() const
{
    return m_dir.path() + QStringLiteral("/bin");
}

bool FakeTools::addTool(const QString& tool)
{
    QFile script(binDir() + QLatin1Char('/') + tool);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    script.write(kScript);
    script.close();
    return script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                 | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ExeGroup);
}

void FakeTools::setOutput(const QString& tool, const QByteArray& output)
{
    writeText(file(tool, ".out"), output);
}

void FakeTools::setExitCode(const QString& tool, int code)
{
    writeText(file(tool, ".rc"), QByteArray::number(code));
}

void FakeTools::setDelaySeconds(const QString& tool, double seconds)
{
    writeText(file(tool, ".delay"), QByteArray::number(seconds));
}

QList<QStringList> FakeTools::calls(const QString& tool) const
{
    QFile log(file(tool, ".calls"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> result = splitCalls(log.readAll());
    for (QStringList& call : result)
        call.removeFirst();
    return result;
}

QStringList FakeTools::callOrder() const
{
    QFile log(m_dir.path() + QStringLiteral("/calls.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QStringList& call : splitCalls(log.readAll()))
        lines << call.join(QLatin1Char(' '));
    return lines;
}

void FakeTools::clearCalls()
{
    QDir dir(m_dir.path());
    for (const QString& name : dir.entryList({QStringLiteral("*.calls"), QStringLiteral("calls.log")},
                                             QDir::Files))
        dir.remove(name);
}

QString FakeTools::file(const QString& tool, const char* suffix) const
{
    return m_dir.path() + QLatin1Char('/') + tool + QLatin1String(suffix);
}

void FakeTools::writeText(const QString& path, const QByteArray& content) const
{
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
}

} // namespace KT7Test
