#ifndef KT7TEST_METHODSERVICES_H
#define KT7TEST_METHODSERVICES_H

#include <QList>
#include <QString>

#include "tests/support/stubservicecollection.h"

namespace KT7Test {

// A notification the collection was asked to raise.
struct RaisedError {
    Global::NotificationType type;
    int id;
    QString moduleId;
    int number;
    QString text;
};

// The stub collection that keeps what it is asked to raise.
class RecordingServices : public StubServiceCollection
{
public:
    void emitError(Global::NotificationType type, int id, const QString& moduleId, int number,
                   const QString& text) override
    {
        raised.append(RaisedError{type, id, moduleId, number, text});
    }

    QList<RaisedError> raised;
};

} // namespace KT7Test

#endif // KT7TEST_METHODSERVICES_H
