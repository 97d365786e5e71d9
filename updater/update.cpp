#include "updater/update.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <climits>
#include <unistd.h>

#include "common/settingssave.h"
#include "common/systemcommand.h"
#include "common/systempath.h"
#include "common/unicodeescape.h"
#include "updater/linknames.h"
#include "updater/scriptwords.h"
#include "updater/stagedinstall.h"

namespace Updater {

namespace {

const char kService[] = "kt7";
// A step's tool is waited for to its end; only one that hangs far beyond any
// archive or package install of the instrument is ended and counted failed.
constexpr int kStepTimeoutMs = 60 * 60 * 1000;
// Time a killed tool gets to be reaped.
constexpr int kReapTimeoutMs = 5000;
// The tail of a tool's output kept for the step's error details.
constexpr int kKeptOutputBytes = 16 * 1024;

Command entry(const char* name, Command::Handler handler, const char* errorText)
{
    Command command;
    command.name = QString::fromLatin1(name);
    command.handler = handler;
    command.errorText = *errorText ? QCoreApplication::translate("Update", errorText) : QString();
    return command;
}

QList<Command> commandTable()
{
    return {
        entry("version", &Update::version, ""),
        entry("checkversion", &Update::checkversion, QT_TRANSLATE_NOOP("Update", "Error: Version mismatch")),
        entry("reset", &Update::reset, ""),
        entry("autoreset", &Update::autoreset, ""),
        entry("backup", &Update::backup, QT_TRANSLATE_NOOP("Update", "Error: backup failed")),
        entry("execshell", &Update::execshell, QT_TRANSLATE_NOOP("Update", "Error: execshell failed")),
        entry("dos2unix", &Update::dos2unix, QT_TRANSLATE_NOOP("Update", "Error: dos2unix failed")),
        entry("mkdir", &Update::mkdir, QT_TRANSLATE_NOOP("Update", "Error: mkdir failed")),
        entry("rm", &Update::rm, QT_TRANSLATE_NOOP("Update", "Error: rm failed")),
        entry("ln", &Update::ln, QT_TRANSLATE_NOOP("Update", "Error: link failed")),
        entry("mode", &Update::mode, QT_TRANSLATE_NOOP("Update", "Error: mode failed")),
        entry("opkg", &Update::opkg, QT_TRANSLATE_NOOP("Update", "Error: opkg failed")),
        entry("copy", &Update::copy, QT_TRANSLATE_NOOP("Update", "Error: copy failed")),
        entry("unpack", &Update::unpack, QT_TRANSLATE_NOOP("Update", "Error: unpack failed")),
        entry("pack", &Update::pack, QT_TRANSLATE_NOOP("Update", "Error: pack failed")),
        entry("bootlogo", &Update::bootlogo, QT_TRANSLATE_NOOP("Update", "Error: bootlogo failed")),
        entry("updatekey", &Update::updatekey, QT_TRANSLATE_NOOP("Update", "Error: updatekey failed")),
        entry("removekey", &Update::removekey, QT_TRANSLATE_NOOP("Update", "Error: removekey failed")),
        entry("systemctl", &Update::systemcontrol, QT_TRANSLATE_NOOP("Update", "Error: system control failed")),
        entry("journalctl", &Update::journalcontrol, QT_TRANSLATE_NOOP("Update", "Error: journal control failed")),
    };
}

// The options of cp that name no other file and leave the destination as
// the last word names it. "=": the value must be attached.
const char kCopyShortOptions[] = "adfHLnPpRrTuvx";

QStringList copyLongOptions()
{
    return {QStringLiteral("--archive"), QStringLiteral("--dereference"), QStringLiteral("--force"),
            QStringLiteral("--no-clobber"), QStringLiteral("--no-dereference"), QStringLiteral("--no-preserve="),
            QStringLiteral("--no-target-directory"), QStringLiteral("--one-file-system"), QStringLiteral("--parents"),
            QStringLiteral("--preserve"), QStringLiteral("--recursive"), QStringLiteral("--reflink"),
            QStringLiteral("--remove-destination"), QStringLiteral("--sparse="),
            QStringLiteral("--strip-trailing-slashes"), QStringLiteral("--update"), QStringLiteral("--verbose")};
}

// The options of tar that name no file, follow no link and change neither
// where it writes nor what it reads. "=": the value must be attached.
const char kTarShortOptions[] = "kmv";

QStringList tarLongOptions()
{
    return {QStringLiteral("--exclude="), QStringLiteral("--exclude-caches"), QStringLiteral("--ignore-failed-read"),
            QStringLiteral("--keep-old-files"), QStringLiteral("--no-overwrite-dir"),
            QStringLiteral("--no-same-owner"), QStringLiteral("--no-same-permissions"),
            QStringLiteral("--numeric-owner"), QStringLiteral("--one-file-system"), QStringLiteral("--overwrite"),
            QStringLiteral("--skip-old-files"), QStringLiteral("--strip-components="), QStringLiteral("--touch"),
            QStringLiteral("--verbose"), QStringLiteral("--warning=")};
}

// A file a handler opens itself: absolute paths name the instrument's file
// system, relative ones the working directory.
QString handlerPath(const QString& field)
{
    return field.isEmpty() ? field : QFileInfo(Kt7Util::SystemPath::resolve(field)).absoluteFilePath();
}

// Lines end at a line feed; one carriage return before it is dropped (any
// other refuses the script).
// The whole file is decoded at once, so a NUL byte is a character like any other.
QStringList fileLines(const QByteArray& content)
{
    QStringList lines = QTextCodec::codecForLocale()->toUnicode(content).split(QLatin1Char('\n'));
    // The line feed that ends the last line starts no new one.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// Where a path leads as the system walks it: the links on the way resolved
// (a ".." after one leads up from its target) and, with follow, a last one
// too, also one that leads to nothing, as a write through it makes its
// target. Of folders not there yet, each that a step would make first.
// The place the path itself leads to goes to reached.
QStringList placesOf(const QString& path, bool follow, QString* reached = nullptr)
{
    // As many links as the system follows in a row.
    constexpr int maxLinks = 40;
    QFileInfo info(path);
    for (int links = 0; follow && info.isSymLink() && !info.exists() && links < maxLinks; ++links) {
        // The target as the link names it, joined to the folder the link
        // really lies in: a "..", also one after a link in the target, then
        // leads where the system's walk leads.
        QByteArray target(PATH_MAX, '\0');
        const ssize_t size =
            ::readlink(QFile::encodeName(info.filePath()).constData(), target.data(), size_t(target.size()));
        const QString linkFolder = QFileInfo(info.path()).canonicalFilePath();
        if (size <= 0 || size >= target.size() || linkFolder.isEmpty())
            break;
        info.setFile(QDir(linkFolder).filePath(QFile::decodeName(target.left(int(size)))));
    }
    if (follow && info.exists()) {
        if (reached)
            *reached = info.canonicalFilePath();
        return {info.canonicalFilePath()};
    }
    QString folder = info.path();
    QStringList rest{info.fileName()};
    while (!QFileInfo::exists(folder) && QFileInfo(folder).path() != folder) {
        rest.prepend(QFileInfo(folder).fileName());
        folder = QFileInfo(folder).path();
    }
    QString current = QFileInfo(folder).canonicalFilePath();
    if (current.isEmpty())
        return {};
    // A ".." may lead back to what is there, past folders made on the way.
    QStringList places;
    for (int i = 0; i < rest.size(); ++i) {
        const bool last = i == rest.size() - 1;
        if (rest.at(i) == QLatin1String(".."))
            current = QFileInfo(current).path();
        else if (!rest.at(i).isEmpty() && rest.at(i) != QLatin1String("."))
            current = QDir(current).filePath(rest.at(i));
        if ((!last || follow) && QFileInfo::exists(current))
            current = QFileInfo(current).canonicalFilePath();
        // What lies in a folder the step makes goes with it.
        const bool inMade = std::any_of(places.cbegin(), places.cend(), [&current](const QString& made) {
            return current.startsWith(made + QLatin1Char('/'));
        });
        if (!inMade && (last || !QFileInfo::exists(current)) && !places.contains(current))
            places << current;
    }
    if (reached)
        *reached = current;
    return places;
}

// Only a regular file is read: opening a pipe waits for a writer that may
// never come.
bool isRegularFile(const QString& path)
{
    return QFileInfo(path).isFile();
}

// Edits the settings file at place, where the path the script names leads
// (the place its keep holds), by its path as the system walks it. A file with
// lines QSettings cannot read is left as it is: the save would drop them.
Kt7Util::SettingsSave::Result editSettings(const QString& place, const Kt7Util::SettingsSave::Edit& edit)
{
    const Kt7Util::SettingsSave::Result saved =
        Kt7Util::SettingsSave::save(place, edit, Kt7Util::SettingsSave::UnreadLines::Refuse);
    if (!saved.ok())
        qWarning().noquote() << "Update:" << saved.error;
    else if (saved.outcome == Kt7Util::SettingsSave::Outcome::Unchanged)
        qDebug().noquote() << "Update: settings file" << place << "already holds the edit";
    return saved;
}

} // namespace

Update::Update(QObject* parent)
    : Update(QCoreApplication::applicationDirPath(), parent)
{
}

Update::Update(const QString& applicationFolder, QObject* parent)
    : QObject(parent)
    , m_applicationFolder(applicationFolder)
    , m_commands(commandTable())
{
}

bool Update::Load()
{
    const QString path = m_applicationFolder + QLatin1Char('/') + QLatin1String(ScriptName);
    qDebug().noquote() << "Update: load" << path;
    m_scriptLines.clear();
    m_fileLines.clear();
    m_currentLine = 0;
    m_loadRefusal = Kt7Util::UpdateScriptCheck::Refusal::None;
    QFile file(path);
    if (!isRegularFile(path) || !file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Update: cannot open" << path << ":"
                             << (isRegularFile(path) ? file.errorString() : QStringLiteral("no regular file"));
        return false;
    }
    const QByteArray content = file.readAll();
    // Refused as the instrument program refuses it before it asks.
    const Kt7Util::UpdateScriptCheck::Verdict verdict = Kt7Util::UpdateScriptCheck::ofScript(content);
    if (verdict.refusal != Kt7Util::UpdateScriptCheck::Refusal::None) {
        qWarning().noquote() << "Update:" << verdict.why;
        m_loadRefusal = verdict.refusal;
        return false;
    }
    const QStringList lines = fileLines(content);
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1Char('*')))
            continue;
        m_scriptLines << lines.at(i).split(QLatin1Char(';'));
        m_fileLines << i + 1;
    }
    return !lines.isEmpty();
}

bool Update::FirstStep()
{
    m_currentLine = 0;
    return !m_scriptLines.isEmpty();
}

bool Update::NextStep()
{
    if (m_currentLine < m_scriptLines.size())
        ++m_currentLine;
    return m_currentLine < m_scriptLines.size();
}

bool Update::ExecuteStep()
{
    m_stepDetails.clear();
    if (m_currentLine < 0 || m_currentLine >= m_scriptLines.size())
        return fail(QStringLiteral("no script line %1").arg(m_currentLine));
    const QStringList fields = m_scriptLines.at(m_currentLine);
    for (int i = 0; i < m_commands.size(); ++i) {
        if (m_commands.at(i).name.compare(fields.first(), Qt::CaseInsensitive) == 0) {
            m_currentCommand = i;
            // No name holds one, and a tool would see its word end there.
            if (fields.join(QLatin1Char(';')).contains(QChar(0)))
                return fail(QStringLiteral("line %1 holds a NUL byte").arg(m_fileLines.at(m_currentLine)));
            return (this->*m_commands.at(i).handler)(fields);
        }
    }
    // Packages may rely on unknown commands passing, so they only leave a trace.
    if (!fields.join(QLatin1Char(';')).isEmpty())
        qWarning().noquote() << "Update: line" << m_fileLines.at(m_currentLine) << "names no command:"
                             << Kt7Util::UnicodeEscape::nulShown(fields.join(QLatin1Char(';')));
    return true;
}

bool Update::ExecuteRollback()
{
    m_stepDetails.clear();
    if (!m_rollbackArmed || !m_armedRollback.handler)
        return fail(QStringLiteral("no rollback armed"));
    return (this->*m_armedRollback.handler)(m_armedRollback.arguments);
}

bool Update::execCmd(const QString& program, const QStringList& arguments)
{
    qDebug().noquote() << "Update: run in" << m_applicationFolder << ":" << program
                       << arguments.join(QLatin1Char(' '));
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(m_applicationFolder);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return fail(QStringLiteral("%1: %2").arg(program, process.errorString()));
    if (!process.waitForFinished(kStepTimeoutMs)) {
        process.kill();
        process.waitForFinished(kReapTimeoutMs);
        return fail(QStringLiteral("%1: no end within %2 s").arg(program, QString::number(kStepTimeoutMs / 1000)));
    }
    const QString failure = Kt7Util::SystemCommand::failureText(process);
    if (failure.isEmpty())
        return true;
    const QString output = QString::fromLocal8Bit(process.readAll().right(kKeptOutputBytes)).trimmed();
    return fail(QStringLiteral("%1: %2%3").arg(program, failure, output.isEmpty() ? QString() : "\n" + output));
}

bool Update::TerminateApplication()
{
    return stopService();
}

bool Update::stopService()
{
    const QStringList arguments{QStringLiteral("stop"), QLatin1String(kService)};
    qDebug().noquote() << "Update: systemctl" << arguments.join(QLatin1Char(' '));
    const auto result = Kt7Util::SystemCommand::run(QStringLiteral("systemctl"), arguments, StopTimeoutMs);
    if (!result.ok)
        qWarning().noquote() << "Update: stopping the instrument program failed:" << result.errorText;
    return result.ok;
}

bool Update::StartApplication()
{
    return startService();
}

bool Update::startService()
{
    return startDetached({QStringLiteral("start"), QLatin1String(kService)});
}

bool Update::ResetInstrument()
{
    return startDetached({QStringLiteral("--force"), QStringLiteral("--force"), QStringLiteral("reboot")});
}

bool Update::StopInstrument()
{
    return startDetached({QStringLiteral("--force"), QStringLiteral("--force"), QStringLiteral("poweroff")});
}

bool Update::startDetached(const QStringList& arguments)
{
    qDebug().noquote() << "Update: systemctl" << arguments.join(QLatin1Char(' '));
    const bool started = QProcess::startDetached(QStringLiteral("systemctl"), arguments);
    if (!started)
        qWarning().noquote() << "Update: systemctl could not be started";
    return started;
}

bool Update::version(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    m_packageName = fields.at(1);
    m_packageVersion = fields.at(2);
    qDebug().noquote() << "Update: package" << fields;
    return true;
}

bool Update::checkversion(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    qDebug().noquote() << "Update: checkversion" << fields;
    QFile file(handlerPath(fields.at(1)));
    // An unreadable file leaves the version read before.
    if (isRegularFile(file.fileName()) && file.open(QIODevice::ReadOnly) && file.size() > 0) {
        QTextStream stream(&file);
        m_installedVersion = stream.readLine();
        qDebug().noquote() << "Update: installed version" << m_installedVersion;
    }
    if (fields.at(2).split(QLatin1Char(' ')).contains(m_installedVersion))
        return true;
    return fail(QStringLiteral("installed version \"%1\" is not one of \"%2\"").arg(m_installedVersion, fields.at(2)));
}

bool Update::reset(QStringList fields)
{
    if (!hasFields(fields, 2))
        return false;
    bool isNumber = false;
    m_resetMode = fields.at(1).toInt(&isNumber, 10);
    if (!isNumber)
        m_resetMode = fields.at(1).compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ? 1 : 0;
    const int countdown = fields.value(2).toInt(&isNumber, 10);
    m_countdown = fields.size() > 2 && isNumber ? countdown : 10;
    qDebug().noquote() << "Update: reset" << fields;
    return true;
}

bool Update::autoreset(QStringList fields)
{
    if (!hasFields(fields, 2))
        return false;
    m_automaticEnd = fields.at(1).toInt(nullptr, 10);
    qDebug().noquote() << "Update: autoreset" << fields;
    return true;
}

bool Update::backup(QStringList fields)
{
    // A backup that fails leaves the last good one armed.
    if (!hasFields(fields, 3))
        return false;
    const QStringList archive = words(fields.at(1));
    if (archive.isEmpty())
        return fail(QStringLiteral("backup names no archive"));
    // tar archives and writes only what the guard below sees: a further word
    // would be a member, other options could name a member list, another
    // folder or another file to write.
    if (archive.size() > 1)
        return fail(QStringLiteral("backup names more than its archive: %1").arg(fields.at(1)));
    if (!hasKnownOptions(QStringLiteral("backup"), archive + words(fields.at(2)), QLatin1String(kTarShortOptions),
                         tarLongOptions()))
        return false;
    const QStringList roots = ScriptWords::systemPaths(fields.at(2), m_applicationFolder);
    const QDir root(ScriptWords::root());
    // The backup must never hold the record, its own copy or the package:
    // a rollback would remove or overwrite them. It is extracted at the root,
    // so it holds nothing from outside.
    for (const QString& path : roots) {
        if (Kt7Util::UpdateJournal::overlaps(path, guardedPaths(), true))
            return fail(QStringLiteral("%1 holds the update's own files").arg(path));
        const QString member = root.relativeFilePath(path);
        if (member == QLatin1String("..") || member.startsWith(QLatin1String("../")))
            return fail(QStringLiteral("%1 lies outside the instrument's files").arg(path));
    }
    if (!isOutsideOwnFiles(archive.first()))
        return false;
    const Kt7Util::UpdateBackup snapshot =
        Kt7Util::UpdateBackup::snapshot(absolutePath(archive.first()), roots, ScriptWords::root());
    if (!execCmd(QStringLiteral("tar"), QStringList{QStringLiteral("cpjf")} + archive
                                            + ScriptWords::rootMembers(fields.at(2), m_applicationFolder)))
        return false;
    Kt7Util::UpdateBackup kept;
    if (!m_journal.keepBackup(snapshot, &kept))
        return fail(QStringLiteral("the backup cannot be kept on the data partition"));
    // What the previous backup kept beyond its archive: this one starts afresh.
    m_backup.discardKept();
    m_backup = kept;
    m_armedRollback.name = QStringLiteral("rollback");
    m_armedRollback.handler = &Update::rollback;
    m_armedRollback.arguments = fields;
    m_rollbackArmed = true;
    return true;
}

bool Update::rollback(QStringList fields)
{
    // Each backed-up folder gets exactly its old content back: what the
    // update added there goes before the archive is extracted.
    if (!hasFields(fields, 2))
        return false;
    QString why;
    if (!m_backup.hasRoom(&why))
        return fail(why);
    const bool removed = m_backup.removeAdded();
    const bool extracted = execCmd(QStringLiteral("tar"), m_backup.extractArguments());
    // What steps changed through links, outside the backed-up folders; what
    // cannot be put back is set aside and reported, the installed software
    // is whole again.
    QStringList notPutBack;
    m_backup.restoreKept(&why, &notPutBack);
    Kt7Util::UpdateJournal::setAside(m_backup, notPutBack);
    return extracted && (removed || fail(QStringLiteral("what the update added could not all be removed")));
}

bool Update::execshell(QStringList fields)
{
    // The one command that is a shell command line; its absolute paths name
    // the instrument as every other command's do.
    return hasFields(fields, 2)
           && execCmd(QStringLiteral("sh"), {QStringLiteral("-c"), ScriptWords::shellLine(fields.at(1))});
}

bool Update::dos2unix(QStringList fields)
{
    if (!hasFields(fields, 2))
        return false;
    // Every name is a file it rewrites, by a new file in its place (also an
    // output file after "-n"): never one of the update's own.
    const QStringList files = words(fields.at(1));
    return namesOutsideOwnFiles(files, true) && keepNamed(ScriptWords::names(files), true)
           && execCmd(QStringLiteral("dos2unix"), files);
}

bool Update::mkdir(QStringList fields)
{
    if (!hasFields(fields, 2))
        return false;
    // A folder in the place of the record or the result file loses them;
    // the folders that hold them may well be made.
    const QStringList folders = words(fields.at(1));
    return namesOutsideOwnFiles(folders, false) && keepNamed(ScriptWords::names(folders), true)
           && execCmd(QStringLiteral("mkdir"), QStringList{QStringLiteral("-m777"), QStringLiteral("-p")} + folders);
}

bool Update::rm(QStringList fields)
{
    if (!hasFields(fields, 2))
        return false;
    const QStringList paths = words(fields.at(1));
    // Files inside the package folder may go, the folder itself may not.
    for (const QString& path : ScriptWords::names(paths)) {
        const QString absolute = absolutePath(path);
        if (Kt7Util::UpdateJournal::overlaps(absolute, Kt7Util::UpdateJournal::ownPaths(), true)
            || Kt7Util::UpdateJournal::overlaps(m_applicationFolder, {absolute}, false))
            return fail(QStringLiteral("%1 holds the update's own files").arg(path));
    }
    return keepNamed(ScriptWords::names(paths), false, true)
           && execCmd(QStringLiteral("rm"), QStringList{QStringLiteral("-rf")} + paths);
}

bool Update::ln(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList paths = words(fields.at(1)) + words(fields.at(2));
    // With "-f" a link would replace the record or the backup, also one made
    // in their folder under a target's name, or a link to their folder.
    QStringList links;
    QString why;
    if (!LinkNames::of(paths, m_applicationFolder, &links, &why))
        return fail(why);
    return namesOutsideOwnFiles(paths, false) && namesOutsideOwnFiles(links, true) && keepNamed(links, false)
           && execCmd(QStringLiteral("ln"), QStringList{QStringLiteral("-s"), QStringLiteral("-n")} + paths);
}

bool Update::mode(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList arguments = words(fields.at(1)) + words(fields.at(2));
    // chmod follows a link it is given; -R then changes everything below.
    const QStringList options = ScriptWords::options(arguments);
    const bool recursive = options.contains(QLatin1String("-R")) || options.contains(QLatin1String("--recursive"));
    // It changes the status alone.
    return keepNamed(ScriptWords::names(words(fields.at(2))), true, recursive, true)
           && execCmd(QStringLiteral("chmod"), arguments);
}

bool Update::opkg(QStringList fields)
{
    return hasFields(fields, 3) && execCmd(QStringLiteral("opkg"), words(fields.at(1)) + words(fields.at(2)));
}

bool Update::copy(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList arguments = QStringList{QStringLiteral("-f")} + words(fields.at(1)) + words(fields.at(2));
    // cp writes only below the destination's staging folder, whose names are
    // checked as they are moved into place: no option may name another
    // destination (a target folder, the sources' own paths below it).
    if (!hasKnownOptions(QStringLiteral("copy"), arguments, QLatin1String(kCopyShortOptions), copyLongOptions()))
        return false;
    const int last = ScriptWords::lastName(arguments);
    // Without a destination or its folder, cp says what is wrong.
    if (last < 0)
        return execCmd(QStringLiteral("cp"), arguments);
    const QString destination = absolutePath(arguments.at(last));
    const bool intoFolder = QFileInfo(destination).isDir();
    const QString folder = intoFolder ? destination : QFileInfo(destination).path();
    if (!QFileInfo(folder).isDir())
        return execCmd(QStringLiteral("cp"), arguments);
    // The move keeps or replaces what is there as these words tell cp to.
    const StagedInstall::Placement placement = StagedInstall::copyPlacement(arguments, m_applicationFolder);
    QStringList staged = arguments;
    if (placement.agesOnly) {
        // After the script's options, which could cancel it; before a "--".
        const int optionsEnd = staged.indexOf(QLatin1String("--"));
        staged.insert(optionsEnd < 0 ? staged.size() : optionsEnd, StagedInstall::agesOption());
    }
    return installStaged(folder, QStringLiteral("copy"), QStringLiteral("cp"), staged, ScriptWords::lastName(staged),
                         intoFolder ? QString() : QFileInfo(destination).fileName(), placement);
}

bool Update::unpack(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList archive = words(fields.at(1));
    const QStringList target = words(fields.at(2));
    // tar takes the word after "-C" for the folder, whatever it is; after a
    // "--" it would take "-C" for a name and extract beside the staging folder.
    if (archive.contains(QLatin1String("--")))
        return fail(QStringLiteral("unpack: no \"--\" may come before the folder"));
    // tar extracts only into the staging folder: no option may name another
    // folder or file to write.
    if (!hasKnownOptions(QStringLiteral("unpack"), archive + target.mid(1), QLatin1String(kTarShortOptions),
                         tarLongOptions()))
        return false;
    const QStringList arguments = QStringList{QStringLiteral("xpjf")} + archive + QStringList{QStringLiteral("-C")} + target;
    const int folderArgument = arguments.size() - target.size();
    const QString folder = target.isEmpty() ? QString() : absolutePath(target.first());
    // Without a folder to extract into, tar says what is wrong.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return execCmd(QStringLiteral("tar"), arguments);
    return installStaged(folder, QStringLiteral("unpack"), QStringLiteral("tar"), arguments, folderArgument,
                         QString(), StagedInstall::unpackPlacement(archive + target.mid(1)));
}

bool Update::installStaged(const QString& folder, const QString& purpose, const QString& program,
                           const QStringList& arguments, int stagingArgument, const QString& stagingName,
                           const StagedInstall::Placement& placement)
{
    // A link on the way may lead the step out of the backed-up folders: what
    // it changes there is kept for the rollback, the folder before the
    // staging folder changes its times.
    const bool keeping = m_rollbackArmed && m_backup.isReachedBy(folder);
    if (keeping && !keepBeyondBackup({QFileInfo(folder).canonicalFilePath()}))
        return false;
    const QString staging = StagedInstall::stagingFolder(folder, purpose);
    if (!m_journal.addTemporary(staging))
        return fail(QStringLiteral("the record cannot name %1").arg(staging));
    if (!StagedInstall::remove(staging) || !QDir().mkdir(staging))
        return fail(QStringLiteral("%1 cannot be made").arg(staging));
    QStringList staged = arguments;
    staged[stagingArgument] = stagingName.isEmpty() ? staging : staging + QLatin1Char('/') + stagingName;
    QString why;
    bool ok = execCmd(program, staged);
    if (ok && keeping)
        ok = keepBeyondBackup(StagedInstall::places(staging, folder, placement));
    if (ok && !StagedInstall::moveInto(staging, folder, placement, &why))
        ok = fail(why);
    StagedInstall::remove(staging);
    m_journal.dropTemporary(staging);
    return ok;
}

bool Update::keepBeyondBackup(const QStringList& realPaths, bool statusOnly)
{
    QStringList kept;
    for (const QString& path : realPaths) {
        if (!Kt7Util::UpdateJournal::isOwnAsKept(QDir::cleanPath(path), false))
            kept << path;
    }
    // The rollback follows m_backup, a start's recovery the record: what the
    // record does not name yet, the rollback must not write either (a cut
    // there would leave it half written, with no copy the recovery knows of).
    // A step that cannot be kept and named does not run; its copies go.
    Kt7Util::UpdateBackup keeping = m_backup;
    QString why;
    if (!keeping.keep(kept, &why, statusOnly)) {
        keeping.discardCopiesBeyond(m_backup);
        return fail(why);
    }
    // What the record names, a start's recovery follows too.
    const QString refusal = Kt7Util::UpdateJournal::keptRefusal(keeping);
    if (!refusal.isEmpty()) {
        keeping.discardCopiesBeyond(m_backup);
        return fail(QStringLiteral("what the step changes cannot be kept: %1").arg(refusal));
    }
    if (keeping.toText() != m_backup.toText() && !m_journal.describeBackup(keeping)) {
        keeping.discardCopiesBeyond(m_backup);
        return fail(QStringLiteral("the record cannot name what the step changes outside the backup"));
    }
    m_backup = keeping;
    return true;
}

bool Update::keepNamed(const QStringList& names, bool follow, bool tree, bool statusOnly)
{
    if (!m_rollbackArmed)
        return true;
    QStringList places;
    for (const QString& name : names) {
        const QString path = absolutePath(name);
        for (const QString& place : m_backup.isReachedBy(path) ? placesOf(path, follow) : QStringList()) {
            // The folder too, when the step changes what it holds: its times change.
            if (!statusOnly)
                places << QFileInfo(place).path();
            places << place;
            if (!tree || !QFileInfo(place).isDir() || QFileInfo(place).isSymLink() || m_backup.covers(place))
                continue;
            QDirIterator below(place, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                               QDirIterator::Subdirectories);
            while (below.hasNext())
                places << below.next();
        }
    }
    return keepBeyondBackup(places, statusOnly);
}

bool Update::pack(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList archive = words(fields.at(1));
    if (!archive.isEmpty() && (!isOutsideOwnFiles(archive.first()) || !keepNamed({archive.first()}, true)))
        return false;
    // Nor may an option name another file to write.
    if (!hasKnownOptions(QStringLiteral("pack"), archive + words(fields.at(2)), QLatin1String(kTarShortOptions),
                         tarLongOptions()))
        return false;
    return execCmd(QStringLiteral("tar"), QStringList{QStringLiteral("cpjf")} + archive
                                              + ScriptWords::archiveMembers(fields.at(2), m_applicationFolder));
}

bool Update::bootlogo(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    if (!QFile::exists(handlerPath(fields.at(1))) || !QFile::exists(handlerPath(fields.at(2)))) {
        qDebug().noquote() << "Update: bootlogo" << fields;
        return fail(QStringLiteral("flash device or image missing"));
    }
    const QStringList device = words(fields.at(1));
    // Only an erased device is written.
    return execCmd(QStringLiteral("flash_erase"), device + QStringList{QStringLiteral("0"), QStringLiteral("0")})
           && execCmd(QStringLiteral("nandwrite"),
                      QStringList{QStringLiteral("-a"), QStringLiteral("-p")} + device + words(fields.at(2)));
}

bool Update::updatekey(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    // The value is everything after the second blank, blanks included.
    const QString group = fields.at(2).section(QLatin1Char(' '), 0, 0);
    const QString key = fields.at(2).section(QLatin1Char(' '), 1, 1);
    const QString value = fields.at(2).section(QLatin1Char(' '), 2);
    qDebug().noquote() << "Update: updatekey" << fields.at(1) + QLatin1Char(';') << group << key << value;
    // QSettings ignores an empty key: nothing would be written.
    if (key.isEmpty() || fields.at(1).isEmpty())
        return fail(QStringLiteral("no settings file or no key"));
    return writeSettings(fields.at(1), [&group, &key, &value](QSettings& settings) {
        settings.beginGroup(group);
        settings.setValue(key, value);
        settings.endGroup();
    });
}

bool Update::removekey(QStringList fields)
{
    if (!hasFields(fields, 3))
        return false;
    const QStringList parts = fields.at(2).split(QLatin1Char(' '));
    qDebug().noquote() << "Update: removekey" << fields.at(1) + QLatin1Char(';') << parts;
    // An empty key would make QSettings remove the whole group.
    if (parts.size() < 2 || parts.at(1).isEmpty() || fields.at(1).isEmpty())
        return fail(QStringLiteral("no settings file or no key"));
    return writeSettings(fields.at(1), [&parts](QSettings& settings) {
        settings.beginGroup(parts.at(0));
        settings.remove(parts.at(1));
        settings.endGroup();
    });
}

bool Update::writeSettings(const QString& field, const std::function<void(QSettings&)>& edit)
{
    const QString path = handlerPath(field);
    if (!isOutsideOwnFiles(path) || !keepNamed({path}, true))
        return false;
    // The place the keep holds, also through a link to nothing.
    QString place;
    placesOf(path, true, &place);
    if (place.isEmpty())
        return fail(QStringLiteral("%1 leads nowhere").arg(field));
    const Kt7Util::SettingsSave::Result saved = editSettings(place, edit);
    if (saved.ok())
        return true;
    if (!saved.unreadLines.isEmpty()) {
        const int more = saved.unreadLines.size() - 1;
        return fail(QStringLiteral("%1 has a line that cannot be read, %2%3")
                        .arg(field, saved.unreadLines.first(),
                             more > 0 ? QStringLiteral(" (and %1 more)").arg(more) : QString()));
    }
    return fail(QStringLiteral("%1 could not be written").arg(field));
}

bool Update::systemcontrol(QStringList fields)
{
    return hasFields(fields, 3) && execCmd(QStringLiteral("systemctl"), words(fields.at(1)) + words(fields.at(2)));
}

bool Update::journalcontrol(QStringList fields)
{
    return hasFields(fields, 3) && execCmd(QStringLiteral("journalctl"), words(fields.at(1)) + words(fields.at(2)));
}

bool Update::hasFields(const QStringList& fields, int minimum)
{
    if (fields.size() >= minimum)
        return true;
    return fail(QStringLiteral("%1 needs %2 fields, the line has %3")
                    .arg(fields.value(0), QString::number(minimum), QString::number(fields.size())));
}

QStringList Update::words(const QString& field) const
{
    return ScriptWords::expand(field, m_applicationFolder);
}

QString Update::absolutePath(const QString& word) const
{
    return QDir(m_applicationFolder).absoluteFilePath(word);
}

bool Update::hasKnownOptions(const QString& command, const QStringList& words, const QString& shortOptions,
                             const QStringList& longOptions)
{
    const QString refused = ScriptWords::unknownOption(words, shortOptions, longOptions);
    return refused.isEmpty() || fail(QStringLiteral("%1 option %2 is not allowed").arg(command, refused));
}

bool Update::isOutsideOwnFiles(const QString& word, bool holding)
{
    return !Kt7Util::UpdateJournal::overlaps(absolutePath(word), Kt7Util::UpdateJournal::ownPaths(), holding)
           || fail(QStringLiteral("%1 lies among the update's own files").arg(word));
}

bool Update::namesOutsideOwnFiles(const QStringList& words, bool holding)
{
    for (const QString& word : ScriptWords::names(words)) {
        if (!isOutsideOwnFiles(word, holding))
            return false;
    }
    return true;
}

QStringList Update::guardedPaths() const
{
    return Kt7Util::UpdateJournal::ownPaths() << m_applicationFolder;
}

bool Update::fail(const QString& details)
{
    qWarning().noquote() << "Update:" << details;
    m_stepDetails = details;
    return false;
}

} // namespace Updater
