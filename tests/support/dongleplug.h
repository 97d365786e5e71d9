#ifndef KT7TEST_DONGLEPLUG_H
#define KT7TEST_DONGLEPLUG_H

#include <memory>

#include <QString>

namespace KT7Test {

class FakeHidraw;
class TestSysroot;

// Plugs the temperature dongle into the sysroot's "/dev" and pulls it out
// again: a node on the fake hidraw layer and a file the device scan finds.
class DonglePlug
{
public:
    static const int dongleVendor = 0x0403;

    DonglePlug(const TestSysroot& root, std::shared_ptr<FakeHidraw> hidraw);

    bool plugIn(const QString& name = QStringLiteral("hidraw0"), int vendor = dongleVendor);
    void unplug(const QString& name = QStringLiteral("hidraw0"));

private:
    QString nodePath(const QString& name) const;

    const TestSysroot& m_root;
    std::shared_ptr<FakeHidraw> m_hidraw;
};

} // namespace KT7Test

#endif // KT7TEST_DONGLEPLUG_H
