/*
 * Passes the catalogue's translation context to every base lookup.
 */
#include "tests/support/samplecatalogue.h"

namespace KT7Test {

void SampleCatalogue::getMsg(Global::NotificationType& type, int number, QString& header, QString& text)
{
    NotificationTableBase::getMsg(type, number, header, text, m_context);
}

} // namespace KT7Test
