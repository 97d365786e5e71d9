/*
 * Builds a temporary folder holding a bin folder of shell fakes, each a copy of one script, and
 * puts that bin folder first on PATH until destruction. The C++ side and the script share state
 * only through files in the folder named after the tool: the test writes .out, .rc, .outopt,
 * .outprefix, .table, .delay and .hold, and each run appends to .calls, .pids, .passed and
 * calls.log, which the reading methods parse. Records are split by the record separator, fields by
 * the unit separator.
 */
#include "tests/support/faketools.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include "tests/support/refusingtools/destructivetools.h"

namespace KT7Test {

namespace {

// Arguments are separated by the unit separator and calls by the record
// separator, so arguments with blanks or line feeds survive the log.
// "command -p" takes the system's cat, so that "cat" itself can be faked.
const char kScript[] =
    "#!/bin/sh\n"
    "dir=\"${0%/*}/..\"\n"
    "tool=\"${0##*/}\"\n"
    // The id goes first, so that it is there once the call is seen.
    "printf '%s\\n' \"$$\" >> \"$dir/$tool.pids\"\n"
    "record=\"$( { printf '%s' \"$tool\"; for a in \"$@\"; do printf '\\037%s' \"$a\"; done;"
    " printf '\\036'; } )\"\n"
    "printf '%s' \"$record\" >> \"$dir/calls.log\"\n"
    "printf '%s' \"$record\" >> \"$dir/$tool.calls\"\n"
    "target=\n"
    "if [ -f \"$dir/$tool.outopt\" ]; then\n"
    "  opt=\"$(command -p cat \"$dir/$tool.outopt\")\"; take=\n"
    "  for a in \"$@\"; do if [ -n \"$take\" ]; then target=\"$a\"; take=; fi;"
    " if [ \"$a\" = \"$opt\" ]; then take=1; fi; done\n"
    "fi\n"
    "if [ -f \"$dir/$tool.outprefix\" ]; then\n"
    "  pre=\"$(command -p cat \"$dir/$tool.outprefix\")\"\n"
    "  for a in \"$@\"; do case \"$a\" in \"$pre\"*) target=\"${a#\"$pre\"}\";;"
    " esac; done\n"
    "  case \"$target\" in *\\') target=\"${target%?}\";; esac\n"
    "fi\n"
    "if [ -n \"$target\" ]; then command -p cat \"$dir/$tool.out\" > \"$target\" 2>/dev/null || : > \"$target\"; fi\n"
    "if [ -f \"$dir/$tool.delay\" ]; then sleep \"$(command -p cat \"$dir/$tool.delay\")\"; fi\n"
    // A held fake waits for its release (two minutes at most), then counts itself as past it.
    "if [ -f \"$dir/$tool.hold\" ]; then n=0;"
    " while [ -f \"$dir/$tool.hold\" ] && [ \"$n\" -lt 2400 ]; do sleep 0.05; n=$((n+1)); done; fi\n"
    "printf x >> \"$dir/$tool.passed\"\n"
    // mount and umount keep a mount table when asked to, and only when they succeed.
    "if [ -f \"$dir/$tool.table\" ] && [ ! -f \"$dir/$tool.rc\" -o \"$(command -p cat \"$dir/$tool.rc\" 2>/dev/null)\" = 0 ]; then\n"
    "  table=\"$(command -p cat \"$dir/$tool.table\")\"; prev=; last=\n"
    "  for a in \"$@\"; do prev=\"$last\"; last=\"$a\"; done\n"
    "  esc() { printf '%s' \"$1\" | command -p sed 's/\\\\/\\\\134/g; s/ /\\\\040/g; s/\t/\\\\011/g'; }\n"
    "  command -p mkdir -p \"$(dirname \"$table\")\"\n"
    "  if [ \"$tool\" = mount ]; then printf '%s %s auto rw 0 0\\n' \"$(esc \"$prev\")\" \"$(esc \"$last\")\" >> \"$table\";\n"
    "  elif [ -f \"$table\" ]; then t=\"$(esc \"$last\")\"; export t;\n"
    "    command -p awk '$1 != ENVIRON[\"t\"] && $2 != ENVIRON[\"t\"]' \"$table\" > \"$table.new\""
    " && command -p mv \"$table.new\" \"$table\"; fi\n"
    "fi\n"
    "if [ -f \"$dir/$tool.out\" ] && [ ! -f \"$dir/$tool.outopt\" ] && [ ! -f \"$dir/$tool.outprefix\" ]; then"
    " command -p cat \"$dir/$tool.out\"; fi\n"
    "if [ -f \"$dir/$tool.rc\" ]; then exit \"$(command -p cat \"$dir/$tool.rc\")\"; fi\n"
    "exit 0\n";

// Each record is the tool name followed by its arguments.
QList<QStringList> splitCalls(const QByteArray& log)
{
    // The trailing separator after the last call leaves an empty record, which is skipped; an
    // empty argument still shows as an empty field, since only whole records are dropped.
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
    return destructiveToolNames();
}

FakeTools::FakeTools(const QStringList& tools)
    : m_previousPath(qgetenv("PATH"))
    , m_tools(tools)
{
    // An unusable TMPDIR makes Qt's temporary folder path empty, and a
    // folder made from that would land in "/".
    const QString temp = QDir::tempPath();
    if (!temp.isEmpty())
        m_dir.reset(new QTemporaryDir(temp + QStringLiteral("/kt7-faketools-XXXXXX")));
    // Any failure marks the set incomplete, so isValid() is false, and returns before PATH is
    // touched.
    if (!m_dir || !m_dir->isValid() || !QDir(m_dir->path()).mkpath(QStringLiteral("bin"))) {
        m_complete = false;
        return;
    }
    for (const QString& tool : tools)
        addTool(tool);
    // The fakes come before the previous PATH, so each tool named here resolves to its fake first.
    qputenv("PATH", QFile::encodeName(binDir()) + ':' + m_previousPath);
}

FakeTools::~FakeTools()
{
    qputenv("PATH", m_previousPath);
    // Held fakes end rather than outlive the test.
    if (!folder().isEmpty()) {
        QDir dir(folder());
        // Removing the hold files lets a held fake's wait loop end at its next poll.
        for (const QString& name : dir.entryList({QStringLiteral("*.hold")}, QDir::Files))
            dir.remove(name);
    }
}

bool FakeTools::isValid() const
{
    if (!m_dir || !m_dir->isValid() || !m_complete)
        return false;
    for (const QString& tool : m_tools) {
        // The folder being valid is not enough: a tool PATH finds elsewhere first would reach
        // something other than the fake.
        if (QStandardPaths::findExecutable(tool) != binDir() + QLatin1Char('/') + tool)
            return false;
    }
    return true;
}

QString FakeTools::folder() const
{
    return m_dir && m_dir->isValid() ? m_dir->path() : QString();
}

QString FakeTools::binDir() const
{
    // Never "/bin": without a folder of its own, nothing is written anywhere.
    return folder().isEmpty() ? QString() : folder() + QStringLiteral("/bin");
}

bool FakeTools::addTool(const QString& tool)
{
    // The name is kept even when the fake cannot be made, so isValid() still checks it.
    if (!m_tools.contains(tool))
        m_tools << tool;
    if (binDir().isEmpty()) {
        m_complete = false;
        return false;
    }
    QFile script(binDir() + QLatin1Char('/') + tool);
    if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_complete = false;
        return false;
    }
    // sizeof counts the closing null of the literal, which is not written into the script.
    const qint64 size = sizeof(kScript) - 1;
    const bool written = script.write(kScript, size) == size;
    script.close();
    // The permissions are 0750: owner read, write and execute, group read and execute, nothing for
    // others.
    const bool made = written && script.error() == QFileDevice::NoError
                      && script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ExeGroup);
    // One failed fake leaves the set incomplete for good; a later success does not clear it.
    m_complete = m_complete && made;
    return made;
}

bool FakeTools::standIn(const QString& tool, const QString& program)
{
    if (!m_tools.contains(tool))
        m_tools << tool;
    if (binDir().isEmpty()) {
        m_complete = false;
        return false;
    }
    const QString path = binDir() + QLatin1Char('/') + tool;
    // The fake of that name goes, if there is one.
    QFile::remove(path);
    const bool made = QFile::link(program, path);
    m_complete = m_complete && made;
    return made;
}

void FakeTools::setOutput(const QString& tool, const QByteArray& output)
{
    writeText(file(tool, ".out"), output);
}

void FakeTools::setExitCode(const QString& tool, int code)
{
    // The script exits with this value; it also decides keepMountTable, whose table changes only
    // when no .rc exists or it reads 0.
    writeText(file(tool, ".rc"), QByteArray::number(code));
}

void FakeTools::setOutputFileOption(const QString& tool, const QString& option)
{
    // Once this file exists the script writes .out into the named file and no longer prints it to
    // standard output.
    writeText(file(tool, ".outopt"), option.toUtf8());
}

void FakeTools::setOutputFilePrefix(const QString& tool, const QString& prefix)
{
    writeText(file(tool, ".outprefix"), prefix.toUtf8());
}

void FakeTools::keepMountTable(const QString& tablePath)
{
    // Both tools share one table path: mount appends a line of its last two arguments, umount
    // drops lines whose first or second field equals its last argument.
    for (const char* tool : {"mount", "umount"})
        writeText(file(QLatin1String(tool), ".table"), QFile::encodeName(tablePath));
}

void FakeTools::setDelaySeconds(const QString& tool, double seconds)
{
    writeText(file(tool, ".delay"), QByteArray::number(seconds));
}

void FakeTools::hold(const QString& tool)
{
    // An empty file is enough, as the script only tests whether it exists.
    writeText(file(tool, ".hold"), QByteArray());
}

void FakeTools::release(const QString& tool)
{
    // Without a folder, file() is empty and there is no hold to remove.
    if (!folder().isEmpty())
        QFile::remove(file(tool, ".hold"));
}

int FakeTools::callsPastHold(const QString& tool) const
{
    QFile passed(file(tool, ".passed"));
    // Each call that got past its hold appends one byte, so the file's size is the count; a
    // missing file reads as 0.
    return passed.open(QIODevice::ReadOnly) ? int(passed.size()) : 0;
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

QList<qint64> FakeTools::processIds(const QString& tool) const
{
    QFile log(file(tool, ".pids"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QList<qint64> ids;
    // One id per line, written first by each call; the last newline leaves an empty piece, which
    // is skipped.
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (!line.isEmpty())
            ids << line.toLongLong();
    }
    return ids;
}

QStringList FakeTools::callOrder() const
{
    // An empty file name cannot be opened, so without a folder the order is empty.
    QFile log(folder().isEmpty() ? QString() : folder() + QStringLiteral("/calls.log"));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    for (const QStringList& call : splitCalls(log.readAll()))
        lines << call.join(QLatin1Char(' '));
    return lines;
}

void FakeTools::clearCalls()
{
    if (folder().isEmpty())
        return;
    QDir dir(folder());
    // The .passed counts stay, so callsPastHold keeps counting across a clear.
    for (const QString& name : dir.entryList({QStringLiteral("*.calls"), QStringLiteral("*.pids"), QStringLiteral("calls.log")},
                                             QDir::Files))
        dir.remove(name);
}

QString FakeTools::file(const QString& tool, const char* suffix) const
{
    // Every per-tool file goes through here, so without a folder each setter writes nothing and
    // each reader finds nothing.
    if (folder().isEmpty())
        return QString();
    return folder() + QLatin1Char('/') + tool + QLatin1String(suffix);
}

void FakeTools::writeText(const QString& path, const QByteArray& content) const
{
    if (path.isEmpty())
        return;
    QFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write(content);
}

} // namespace KT7Test
