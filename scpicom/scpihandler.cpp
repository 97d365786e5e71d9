/*
 * Connects the connectivity layer's SCPI messages to one shared dispatcher held in a static
 * pointer. Each message is decoded and run with this handler recorded as the caller. The answer
 * goes back as one reply frame.
 */
#include "scpicom/scpihandler.h"

#include <QDebug>

#include "scpicom/scpicom.h"

ScpiCom* ScpiHandler::_scpiParser = nullptr;

ScpiHandler::ScpiHandler(QObject* parent)
    : KT7Connectivity::IScpiHandler(parent)
{
}

void ScpiHandler::setScpiParser(ScpiCom* parser)
{
    _scpiParser = parser;
}

ScpiCom* ScpiHandler::scpiParser()
{
    return _scpiParser;
}

void ScpiHandler::onHandleCommand(const QByteArray& message)
{
    if (!_scpiParser) {
        qCritical() << "SCPI parser is not available";
        // Without a dispatcher the message is echoed back unchanged.
        emit reply(KT7Connectivity::ScpiMessage, message.constData(), message.size());
        return;
    }
    // Bytes from the first NUL on are dropped, so a terminated buffer decodes without its
    // terminator.
    const int nul = message.indexOf('\0');
    const QString command = QString::fromUtf8(nul < 0 ? message : message.left(nul));
    QString answer;
    _scpiParser->setCaller(this);
    _scpiParser->handleScpiCommand(command, answer);
    // The caller is cleared right away, so later commands from the screens do not run as this
    // connection.
    _scpiParser->setCaller(nullptr);
    QByteArray bytes = answer.toUtf8();
    answer.clear();
    if (bytes.size() > KT7Connectivity::MaxFramePayloadSize) {
        // Lists, texts and curves can outgrow what the peer takes in one frame.
        const QString refusal = QStringLiteral("%1 reply of %2 bytes is longer than a frame may carry (%3 bytes)")
                                    .arg(QLatin1String(ScpiCom::failNotation))
                                    .arg(bytes.size())
                                    .arg(KT7Connectivity::MaxFramePayloadSize);
        qCritical().noquote() << QStringLiteral("SCPI command %1: %2").arg(command.left(64), refusal);
        // The oversized answer is replaced by an "Err:" text that states both sizes.
        bytes = refusal.toUtf8();
    }
    emit reply(KT7Connectivity::ScpiMessage, bytes.constData(), bytes.size());
}

bool ScpiHandler::keepsUnsavedWork() const
{
    return _scpiParser && _scpiParser->methodEditor().edits(this);
}
