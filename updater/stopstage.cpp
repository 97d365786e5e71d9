/*
 * Ends the instrument program before an update and, where no start script exists, relaunches the
 * updater for its next stage. run() first repairs the start script, if there is one. It then stops
 * the program either by killing the process ids pidof reports or through Update::stopService,
 * depending on which start files exist. The language, result file and program path given to the
 * constructor are used only by startWindowStage(), which passes the first two as arguments to the
 * third.
 */
#include "updater/stopstage.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include "common/savefilecommit.h"
#include "common/systemcommand.h"
#include "common/systempath.h"
#include "updater/update.h"

namespace Updater {

namespace {

const char kStartScript[] = "/opt/Device/isw/bin/start_updater.sh";
const char kServiceUnit[] = "/lib/systemd/system/kt7updater.service";
const char kProgramName[] = "KT7Main";

// Only plain process ids above 1: "kill -1" or "kill 1" would reach far more
// than the instrument program.
QStringList processIds(const QByteArray& pidofOutput)
{
    QStringList ids;
    // simplified() collapses runs of blanks and drops the trailing newline, so "812 1\n" yields
    // "812" and "1", and only 812 is kept; empty output yields one empty word that fails to parse,
    // giving an empty list.
    for (const QByteArray& word : pidofOutput.simplified().split(' ')) {
        bool isNumber = false;
        const qlonglong id = word.toLongLong(&isNumber, 10);
        // The '+' check rejects words like "+5" that toLongLong would still read as numbers; "id >
        // 1" rejects 0, 1 and negative values.
        if (isNumber && id > 1 && !word.startsWith('+'))
            ids << QString::number(id);
    }
    return ids;
}

} // namespace

StopStage::StopStage(const QString& language, const QString& resultFile, const QString& program)
    : m_language(language)
    , m_resultFile(resultFile)
    , m_program(program)
{
}

int StopStage::run()
{
    const QString startScript = Kt7Util::SystemPath::resolve(QLatin1String(kStartScript));
    const bool hasStartScript = QFileInfo::exists(startScript);
    const bool hasServiceUnit = QFileInfo::exists(Kt7Util::SystemPath::resolve(QLatin1String(kServiceUnit)));
    if (hasStartScript)
        repairStartScript(startScript);
    // The start script without the unit means the program was not started as a service.
    const bool stopped = hasStartScript && !hasServiceUnit ? stopByProcessIds() : Update::stopService();
    qInfo().noquote() << stopped << "isw is stopped.";
    if (!hasStartScript)
        qInfo().noquote() << startWindowStage() << "updater is started again.";
    return 0;
}

bool StopStage::repairStartScript(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning().noquote() << "Updater: cannot read" << path << ":" << file.errorString();
        return false;
    }
    QByteArray text = file.readAll();
    file.close();
    // A script without "exit(1)" counts as already repaired and is left unwritten.
    if (!text.contains("exit(1)"))
        return true;
    qCritical().noquote() << "Updater repairs start_updater.sh";
    text.replace("exit(1)", "exit 1");
    // QSaveFile writes a temporary file and replaces the script only on commit, so a failed write
    // leaves the old script whole.
    QSaveFile repaired(path);
    if (!repaired.open(QIODevice::WriteOnly) || repaired.write(text) != text.size()
        || !Kt7Util::SaveFileCommit::commit(repaired)) {
        qWarning().noquote() << "Updater: cannot write" << path << ":" << repaired.errorString();
        return false;
    }
    return true;
}

bool StopStage::stopByProcessIds()
{
    QElapsedTimer elapsed;
    elapsed.start();
    qDebug().noquote() << "Updater: pidof" << kProgramName;
    const auto found = Kt7Util::SystemCommand::run(QStringLiteral("pidof"), {QLatin1String(kProgramName)},
                                                   Kt7Util::SystemCommand::Options{Update::StopTimeoutMs, nullptr, false});
    const QStringList ids = processIds(found.output);
    // With no usable id, kill is never run.
    if (!found.ok || ids.isEmpty()) {
        qWarning().noquote() << "Updater: no running" << kProgramName << found.errorText;
        return false;
    }
    qDebug().noquote() << "Updater: kill" << ids.join(QLatin1Char(' '));
    // kill gets only what pidof left of the shared StopTimeoutMs budget, clamped at 0: if pidof
    // took 300 ms, kill gets StopTimeoutMs minus 300.
    const int left = qMax(0, Update::StopTimeoutMs - int(elapsed.elapsed()));
    const auto killed = Kt7Util::SystemCommand::run(QStringLiteral("kill"), ids, left);
    if (!killed.ok)
        qWarning().noquote() << "Updater: kill:" << killed.errorText;
    return killed.ok;
}

bool StopStage::startWindowStage()
{
    qDebug().noquote() << "Updater: start" << m_program << m_language << m_resultFile;
    // Does not wait for the new process; the result only says whether it could be started.
    return QProcess::startDetached(m_program, {m_language, m_resultFile});
}

} // namespace Updater
