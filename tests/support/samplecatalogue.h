#ifndef KT7TEST_SAMPLECATALOGUE_H
#define KT7TEST_SAMPLECATALOGUE_H

#include <cstddef>

#include "common/notificationtablebase.h"

namespace KT7Test {

// A notification catalogue over a test's own rows; its texts are looked up
// in the translation context given.
class SampleCatalogue : public NotificationTableBase
{
public:
    template<std::size_t TextCount, std::size_t MappingCount>
    SampleCatalogue(const NotificationTxt (&texts)[TextCount], const Error2Notification (&mappings)[MappingCount],
                    const char* context)
        : NotificationTableBase(texts, static_cast<int>(TextCount), mappings, static_cast<int>(MappingCount))
        , m_context(context)
    {
    }

    void getMsg(Global::NotificationType& type, int number, QString& header, QString& text) override;

private:
    const char* m_context;
};

} // namespace KT7Test

#endif // KT7TEST_SAMPLECATALOGUE_H
