#ifndef KT7IMGPROCWORKFLOW_DRAWERCHECK_H
#define KT7IMGPROCWORKFLOW_DRAWERCHECK_H

#include <functional>
#include <memory>

#include <QString>
#include <opencv2/core.hpp>

namespace KT7ImgProcWorkflow {

// The test that a capture shows a fully inserted drawer. The calibration
// commands implement it and register a factory at start-up; the averaged
// captures make one check per run.
class DrawerCheck
{
public:
    using Factory = std::function<std::unique_ptr<DrawerCheck>()>;

    virtual ~DrawerCheck();

    // False sets errorCode() and errorMessage().
    virtual bool drawerIsInserted(const cv::Mat& image) = 0;
    virtual int errorCode() const = 0;
    virtual QString errorMessage() const = 0;

    // An empty factory removes the registered one. Returns the one it
    // replaces, so that a stand-in can put it back.
    static Factory registerFactory(Factory factory);
    // The registered check, or without one a check that passes while drawer
    // detection is off and fails with 3 while it is on.
    static std::unique_ptr<DrawerCheck> create();
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_DRAWERCHECK_H
