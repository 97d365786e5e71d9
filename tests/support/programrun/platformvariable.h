#ifndef KT7TEST_PLATFORMVARIABLE_H
#define KT7TEST_PLATFORMVARIABLE_H

#include <QByteArray>

namespace KT7Test {

// Sets KT7_PLATFORM while it lives (unsets it for a null value) and restores
// the previous state.
class PlatformVariable
{
public:
    explicit PlatformVariable(const QByteArray& value);
    ~PlatformVariable();
    PlatformVariable(const PlatformVariable&) = delete;
    PlatformVariable& operator=(const PlatformVariable&) = delete;

private:
    bool m_had;
    QByteArray m_previous;
};

} // namespace KT7Test

#endif // KT7TEST_PLATFORMVARIABLE_H
