#ifndef SCPICOM_SCPIHANDLER_H
#define SCPICOM_SCPIHANDLER_H

#include <QByteArray>

#include "network/iscpihandler.h"

class ScpiCom;

// Answers the SCPI frames of one studio connection through the dispatcher
// that every connection shares.
class ScpiHandler : public KT7Connectivity::IScpiHandler
{
    Q_OBJECT
public:
    explicit ScpiHandler(QObject* parent = nullptr);

    // Class-wide: takes effect for every handler, existing ones included.
    static void setScpiParser(ScpiCom* parser);
    static ScpiCom* scpiParser();

    // Emits exactly one type-2 reply before it returns.
    void onHandleCommand(const QByteArray& message) override;
    // Its connection changed the method under edit and has not saved it.
    bool keepsUnsavedWork() const override;

private:
    static ScpiCom* _scpiParser;
};

#endif // SCPICOM_SCPIHANDLER_H
