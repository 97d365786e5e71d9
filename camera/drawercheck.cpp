/*
 * Keeps one process-wide drawer-check factory behind a mutex and builds checks from it. When no
 * factory is registered, or the factory returns null, create() falls back to a local check that
 * follows the drawer-detection setting.
 */
#include "camera/drawercheck.h"

#include <utility>

#include <QMutex>
#include <QMutexLocker>
#include <boost/log/trivial.hpp>

#include "camera/imageprocessingworkflowerrors.h"
#include "camera/settingscontroller.h"
#include "common/settings_image_processing.h"

namespace KT7ImgProcWorkflow {

namespace {

QMutex& factoryMutex()
{
    static QMutex mutex;
    return mutex;
}

DrawerCheck::Factory& registeredFactory()
{
    static DrawerCheck::Factory factory;
    return factory;
}

// Stands in until the real check is registered: it cannot look for the
// drawer, so it must not claim to have found one.
class UnregisteredDrawerCheck : public DrawerCheck
{
public:
    bool drawerIsInserted(const cv::Mat&) override
    {
        const SettingsImageProcessing* settings = SettingsController::instance()->imageProcessingSettings();
        // Missing image-processing settings count as detection off, so the check passes.
        if (!settings || !settings->drawerDetectionEnabled())
            return true;
        BOOST_LOG_TRIVIAL(error) << "Drawer detection is switched on, but no drawer check is registered";
        return false;
    }
    int errorCode() const override { return DrawerNotInserted; }
    QString errorMessage() const override { return QStringLiteral("Drawer is not completely inserted!"); }
};

} // namespace

DrawerCheck::~DrawerCheck() = default;

DrawerCheck::Factory DrawerCheck::registerFactory(Factory factory)
{
    QMutexLocker lock(&factoryMutex());
    // The swap puts the new factory in place and leaves the old one in the parameter, which is
    // what gets returned.
    std::swap(registeredFactory(), factory);
    return factory;
}

std::unique_ptr<DrawerCheck> DrawerCheck::create()
{
    Factory factory;
    {
        QMutexLocker lock(&factoryMutex());
        // The factory is copied under the lock and called after the lock is released, so a factory
        // that itself registers or creates cannot deadlock on the mutex.
        factory = registeredFactory();
    }
    if (factory) {
        if (std::unique_ptr<DrawerCheck> check = factory())
            return check;
    }
    return std::make_unique<UnregisteredDrawerCheck>();
}

} // namespace KT7ImgProcWorkflow
