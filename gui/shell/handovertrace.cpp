/*
 * Writes one debug line per hand-over, naming the viewmodel's most-derived meta-object class;
 * viewModel must not be null.
 */
#include "gui/shell/handovertrace.h"

#include <QDebug>
#include <QObject>

namespace ViewModelTrace {

void handOver(const QObject* viewModel, const QString& call)
{
    qDebug().noquote() << QStringLiteral("hand-over %1::%2")
                              .arg(QString::fromLatin1(viewModel->metaObject()->className()), call);
}

} // namespace ViewModelTrace
