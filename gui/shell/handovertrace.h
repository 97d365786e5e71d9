#ifndef HANDOVERTRACE_H
#define HANDOVERTRACE_H

#include <QString>

class QObject;

// The screen controller's hand-overs to a viewmodel, one debug line
// "hand-over <Class>::<call>" each, so that the road between the screens can
// be read back from the log.
namespace ViewModelTrace {

void handOver(const QObject* viewModel, const QString& call);

} // namespace ViewModelTrace

#endif // HANDOVERTRACE_H
