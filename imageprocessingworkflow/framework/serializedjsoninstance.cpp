/*
 * Reads one envelope entry. The Tag must be present and convert to a 64-bit integer, and JI must
 * be present; the JI bytes are kept as the command text, and isValid refuses them later if they
 * are empty.
 */
#include "imageprocessingworkflow/framework/serializedjsoninstance.h"

#include <limits>

#include <boost/log/trivial.hpp>

#include "imageprocessingworkflow/framework/jsonvalueconversion.h"

namespace KT7ImgProcWorkflow {

bool SerializedJsonInstance::fromJson(const QJsonObject& object)
{
    if (!object.contains(QLatin1String("Tag"))) {
        BOOST_LOG_TRIVIAL(error) << "SerializedJsonInstance: Could not read 'Tag' property!";
        return false;
    }
    // The bounds cover the whole qint64 range, so this fails only for a value JsonValueConversion
    // cannot read as an integer; the converted value lands in m_tag.
    if (!JsonValueConversion::toInteger(object.value(QLatin1String("Tag")),
                                        std::numeric_limits<qint64>::min(),
                                        std::numeric_limits<qint64>::max(), m_tag)) {
        BOOST_LOG_TRIVIAL(error) << "SerializedJsonInstance: Could not parse 'Tag' property!";
        return false;
    }
    if (!object.contains(QLatin1String("JI"))) {
        BOOST_LOG_TRIVIAL(error) << "SerializedJsonInstance: Could not read 'JI' property!";
        return false;
    }
    // Only presence is checked here. Whatever bytes the conversion yields, including none, are
    // stored.
    m_jsonInstance = JsonValueConversion::bytes(object.value(QLatin1String("JI")));
    return true;
}

bool SerializedJsonInstance::isValid() const
{
    if (m_jsonInstance.isEmpty()) {
        BOOST_LOG_TRIVIAL(error) << "SerializedJsonInstance: jsonInstance size is invalid!";
        return false;
    }
    return true;
}

} // namespace KT7ImgProcWorkflow
