#ifndef KT7TEST_HOSTILEREQUESTS_H
#define KT7TEST_HOSTILEREQUESTS_H

#include <QJsonObject>
#include <QString>
#include <QVector>

namespace KT7Test {

class TestSysroot;

// A request a peer can send that a command must refuse: at parse (the
// handler's parse-error frame, type 20, byte 31) or in execute (an error
// reply, type 21 with Tag 14), leaving every settings file and the
// calibration folder as they were.
struct HostileRequest
{
    QString name;
    qint64 tag;
    QJsonObject request;
    // The command this many times in one message.
    int copies = 1;
};

// Every known hostile request; each command's rows stand together in
// hostilerequests.cpp, one function per tag.
QVector<HostileRequest> hostileRequests();

// Sends the request through a fresh command handler; empty when it was
// refused as above and nothing below the system root changed, else what
// went wrong.
QString refusalProblem(const HostileRequest& request, const TestSysroot& root);

} // namespace KT7Test

#endif // KT7TEST_HOSTILEREQUESTS_H
