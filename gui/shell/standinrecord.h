#ifndef STANDINRECORD_H
#define STANDINRECORD_H

#include <QString>
#include <QVector>

class QObject;

// What the stand-in viewmodels write when they are called: one debug line
// "stand-in <Class>::<call>", so that the order of hand-overs, initialisation
// and release can be read back from the log.
namespace ViewModelStandIn {

void record(const QObject* viewModel, const QString& call);
// "[1, 2, 3]"
QString runList(const QVector<int>& runs);

} // namespace ViewModelStandIn

#endif // STANDINRECORD_H
