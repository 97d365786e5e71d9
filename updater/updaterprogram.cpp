#include "updater/updaterprogram.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QStringList>
#include <QTranslator>

#include <memory>

#include "common/updatejournal.h"
#include "updater/mainwindow.h"
#include "updater/stopstage.h"

namespace Updater {

QString gLanguage;
QString gIswStatus;

namespace {

constexpr int kStopStageArguments = 3;

} // namespace

int UpdaterProgram::run(int& argc, char** argv)
{
    if (argc - 1 == kStopStageArguments) {
        // The stop stage shows no window, so it needs no display. It always
        // stops the instrument program: a run left over is recovered by the
        // window stage, with nothing running from the files it restores.
        QCoreApplication application(argc, argv);
        const QStringList arguments = QCoreApplication::arguments();
        return StopStage(arguments.at(1), arguments.at(2), QCoreApplication::applicationFilePath()).run();
    }
    QApplication application(argc, argv);
    if (recoverCutShortUpdate())
        return -1;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 2) {
        gLanguage = arguments.at(1);
        gIswStatus = arguments.at(2);
    }
    QTranslator translator;
    installTranslation(translator, gLanguage);
    // Destroyed before the application, after the worker is done.
    auto window = std::make_unique<MainWindow>();
    window->show();
    return application.exec();
}

bool UpdaterProgram::recoverCutShortUpdate()
{
    QString why;
    switch (Kt7Util::UpdateJournal::recover(&why)) {
    case Kt7Util::UpdateJournal::Recovery::Nothing:
        return false;
    case Kt7Util::UpdateJournal::Recovery::RolledBack:
        qCritical().noquote() << "Updater: an earlier update was cut short and is rolled back; this update does not run,"
                                 " start it again";
        break;
    case Kt7Util::UpdateJournal::Recovery::Failed:
        qCritical().noquote() << "Updater: this update cannot run: an earlier update could not be rolled back:" << why;
        break;
    case Kt7Util::UpdateJournal::Recovery::Unreachable:
        qCritical().noquote() << "Updater: this update cannot run: the record of an earlier update cannot be reached:" << why;
        break;
    }
    // The instrument program, running again, reports the earlier update's
    // outcome, or why no update can run.
    Update::startService();
    return true;
}

bool UpdaterProgram::installTranslation(QTranslator& translator, const QString& language)
{
    const QString name = QStringLiteral("Updater_") + language;
    if (!translator.load(name)) {
        qInfo().noquote() << "Updater: no translation" << name;
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

} // namespace Updater
