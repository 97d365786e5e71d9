/*
 * Sends one studio document as a JSON command frame over a fresh FramedClient, waits for the link
 * to close or the timeout to pass, and parses the first answer frame; closed then records whether
 * the close came.
 */
#include "tests/support/workflow/framedexchange.h"

#include "network/messagetype.h"
#include "tests/support/network/framedclient.h"

namespace KT7Test {

CommandAnswer exchangeOverLink(quint16 port, const QByteArray& document, int timeoutMs)
{
    FramedClient client(port);
    // A failed connect returns the default answer, type -1 and closed false.
    if (!client.waitForConnected(timeoutMs))
        return CommandAnswer();
    client.send(studioFrame(KT7Connectivity::JsonCommandMessage, document));
    client.waitUntil([&client] { return client.closed(); }, timeoutMs);
    CommandAnswer answer;
    if (!client.answers().isEmpty())
        answer = commandAnswer(client.answers().first().type, client.answers().first().payload);
    answer.closed = client.closed();
    return answer;
}

} // namespace KT7Test
