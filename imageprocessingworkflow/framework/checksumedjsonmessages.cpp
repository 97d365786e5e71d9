/*
 * Reads and checks the envelope of a command document. The "SJC" items become byte strings, "ID"
 * becomes bytes and "C" becomes a 32-bit checksum. A CRC-32 over the items in order, followed by
 * the ID, must equal that checksum. A missing part or a mismatch is logged and gives false, and
 * the checks run in the order SJC, ID, C.
 */
#include "imageprocessingworkflow/framework/checksumedjsonmessages.h"

#include <QJsonArray>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/framework/crc32.h"
#include "imageprocessingworkflow/framework/jsonvalueconversion.h"

namespace KT7ImgProcWorkflow {

bool ChecksumedJsonMessages::fromJson(const QJsonObject& object)
{
    if (!object.contains(QLatin1String("SJC"))) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Could not read 'SerializedJsonMessages' property!";
        return false;
    }
    // Items that are no string give their plain text (or nothing) and are
    // refused later, when they are read as commands.
    const QJsonArray items = object.value(QLatin1String("SJC")).toArray();
    for (const QJsonValue& item : items)
        m_serializedJsonMessages.push_back(JsonValueConversion::bytes(item));
    // An "SJC" that is no array, or an empty array, ends here.
    if (m_serializedJsonMessages.empty()) {
        BOOST_LOG_TRIVIAL(error) << "ChecksumedJsonMessages: Parameter 'SerializedJsonMessages' is empty!";
        return false;
    }

    if (!object.contains(QLatin1String("ID"))) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Could not read property 'ID'!";
        return false;
    }
    m_id = JsonValueConversion::bytes(object.value(QLatin1String("ID")));

    if (!JsonValueConversion::toUInt32Modulo(object.value(QLatin1String("C")), m_checksum)) {
        BOOST_LOG_TRIVIAL(error) << "JsonCommandHandler: Could not read Checksum property!";
        return false;
    }

    // The texts are joined without separators, so items ["ab","c"] and ["a","bc"] with the same ID
    // share one checksum; only the sequence of bytes counts.
    QByteArray covered;
    for (const QByteArray& message : m_serializedJsonMessages)
        covered += message;
    covered += m_id;
    // The start value and the final flag must match the sender's CRC-32 exactly, or every envelope
    // fails.
    const quint32 calculated = CRC32::crc32(covered.constData(), covered.size(), 0xFFFFFFFFu, true);
    if (calculated != m_checksum) {
        BOOST_LOG_TRIVIAL(error) << "Invalid checksum for ChecksumedJsonMessage. Expected: " << m_checksum
                                 << ". Calculated: " << calculated;
        return false;
    }
    return true;
}

} // namespace KT7ImgProcWorkflow
