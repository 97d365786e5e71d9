/*
 * Formats debug trace lines: record prefixes a call with the runtime class name taken from the
 * meta-object, and runList renders run numbers as a bracketed, comma-separated list.
 */
#include "gui/shell/standinrecord.h"

#include <QDebug>
#include <QObject>
#include <QStringList>

namespace ViewModelStandIn {

void record(const QObject* viewModel, const QString& call)
{
    qDebug().noquote() << QStringLiteral("stand-in %1::%2")
                              .arg(QString::fromLatin1(viewModel->metaObject()->className()), call);
}

QString runList(const QVector<int>& runs)
{
    QStringList numbers;
    for (int run : runs)
        numbers << QString::number(run);
    // An empty vector gives "[]".
    return QLatin1Char('[') + numbers.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace ViewModelStandIn
