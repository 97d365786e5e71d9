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
        // The stop stage shows no window, so it needs no display.
        QCoreApplication application(argc, argv);
        if (recoverCutShortUpdate())
            return -1;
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
    if (!Kt7Util::UpdateJournal::recover())
        return false;
    // The run that was cut short had stopped the instrument program; it
    // reports the failed update when it is running again.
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
