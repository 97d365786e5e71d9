#ifndef UPDATER_UPDATE_H
#define UPDATER_UPDATE_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

#include "common/updatebackup.h"
#include "common/updatejournal.h"
#include "common/updatescriptcheck.h"
#include "updater/command.h"
#include "updater/stagedinstall.h"

class QSettings;

namespace Updater {

// The interpreter of an update package's script "update.cfg": reads it,
// dispatches each line to its command's handler, runs the handlers' tools in
// the package folder and keeps the rollback that the last good backup armed.
// Used by one thread at a time; tools block the calling thread.
class Update : public QObject
{
    Q_OBJECT
public:
    // The script's file name in the package folder.
    static constexpr const char* ScriptName = "update.cfg";
    // The longest wait for the instrument program to stop.
    static constexpr int StopTimeoutMs = 30000;

    // The package folder is the folder of the running program.
    explicit Update(QObject* parent = nullptr);
    explicit Update(const QString& applicationFolder, QObject* parent = nullptr);

    bool Load();
    bool FirstStep();
    bool NextStep();
    bool ExecuteStep();
    bool ExecuteRollback();

    // Runs one tool by name in the package folder and waits for it; true when
    // it started, finished and exited with 0.
    bool execCmd(const QString& program, const QStringList& arguments);

    bool TerminateApplication();
    // "systemctl stop kt7", waited for up to 30 s.
    static bool stopService();
    // "systemctl start kt7", not waited for.
    static bool startService();
    bool StartApplication();
    bool ResetInstrument();
    bool StopInstrument();

    // The handlers of the script's commands; each takes all fields of its line.
    bool version(QStringList fields);
    bool checkversion(QStringList fields);
    bool reset(QStringList fields);
    bool autoreset(QStringList fields);
    bool backup(QStringList fields);
    bool execshell(QStringList fields);
    bool dos2unix(QStringList fields);
    bool mkdir(QStringList fields);
    bool rm(QStringList fields);
    bool ln(QStringList fields);
    bool mode(QStringList fields);
    bool opkg(QStringList fields);
    bool copy(QStringList fields);
    bool unpack(QStringList fields);
    bool pack(QStringList fields);
    bool bootlogo(QStringList fields);
    bool updatekey(QStringList fields);
    bool removekey(QStringList fields);
    bool systemcontrol(QStringList fields);
    bool journalcontrol(QStringList fields);
    bool rollback(QStringList fields);

    QString applicationFolder() const { return m_applicationFolder; }
    int currentLine() const { return m_currentLine; }
    int currentCommand() const { return m_currentCommand; }
    const QList<QStringList>& scriptLines() const { return m_scriptLines; }
    const QList<Command>& commands() const { return m_commands; }
    QString packageName() const { return m_packageName; }
    QString packageVersion() const { return m_packageVersion; }
    QString installedVersion() const { return m_installedVersion; }
    int resetMode() const { return m_resetMode; }
    int automaticEnd() const { return m_automaticEnd; }
    int countdown() const { return m_countdown; }
    bool isRollbackArmed() const { return m_rollbackArmed; }
    const Command& armedRollback() const { return m_armedRollback; }
    // The persistent record of the run; the window begins and finishes it.
    Kt7Util::UpdateJournal& journal() { return m_journal; }
    // Why the last step failed, with the merged output of its tool; empty after a success.
    QString stepDetails() const { return m_stepDetails; }
    // Why the last Load() refused the script (see UpdateScriptCheck); None
    // when it loaded or failed for another reason.
    Kt7Util::UpdateScriptCheck::Refusal loadRefusal() const { return m_loadRefusal; }

private:
    bool hasFields(const QStringList& fields, int minimum);
    QStringList words(const QString& field) const;
    static bool startDetached(const QStringList& arguments);
    bool fail(const QString& details);
    // Keeps the settings file a field names, then edits it where it leads; a
    // file with a line QSettings cannot read fails the step, naming the line.
    bool writeSettings(const QString& field, const std::function<void(QSettings&)>& edit);
    QString absolutePath(const QString& word) const;
    // What no step may remove and no backup may hold: the update's own files
    // and the package folder.
    QStringList guardedPaths() const;
    // False, failing the step, when a word is an option outside the given ones
    // (see ScriptWords::unknownOption): one that could make the tool write
    // where the guards do not look.
    bool hasKnownOptions(const QString& command, const QStringList& words, const QString& shortOptions,
                         const QStringList& longOptions);
    // False, failing the step, when a file a step writes would be one of the
    // update's own files or lie in the backup folder, or, with holding, a
    // folder or link that holds one: replacing it moves them.
    bool isOutsideOwnFiles(const QString& word, bool holding = true);
    // Every name among the words (see ScriptWords::names) lies outside them.
    bool namesOutsideOwnFiles(const QStringList& words, bool holding);
    // Keeps what a step changes where a link leads it out of the backup (see
    // UpdateBackup::keep) and names it in the record; never the update's own files.
    // With statusOnly, for a step that changes no content, the status alone.
    bool keepBeyondBackup(const QStringList& realPaths, bool statusOnly = false);
    // The same for what the named paths lead to: with follow, what a last
    // link names; with tree, everything below it too.
    bool keepNamed(const QStringList& names, bool follow, bool tree = false, bool statusOnly = false);
    // Runs a tool that writes into a staging folder inside folder, then moves
    // what it wrote into folder; stagingArgument is replaced by the staging path.
    bool installStaged(const QString& folder, const QString& purpose, const QString& program,
                       const QStringList& arguments, int stagingArgument, const QString& stagingName,
                       const StagedInstall::Placement& placement);

    QString m_applicationFolder;
    int m_currentLine = 0;
    int m_currentCommand = 0;
    QList<QStringList> m_scriptLines;
    // Line number in the file of each script line, for the log.
    QVector<int> m_fileLines;
    QList<Command> m_commands;
    QString m_packageName;
    QString m_packageVersion;
    QString m_installedVersion;
    int m_resetMode = 0;
    int m_automaticEnd = 0;
    int m_countdown = 10;
    bool m_rollbackArmed = false;
    Command m_armedRollback;
    Kt7Util::UpdateBackup m_backup;
    Kt7Util::UpdateJournal m_journal;
    QString m_stepDetails;
    Kt7Util::UpdateScriptCheck::Refusal m_loadRefusal = Kt7Util::UpdateScriptCheck::Refusal::None;
};

} // namespace Updater

#endif // UPDATER_UPDATE_H
