#ifndef KT7IMGPROCWORKFLOW_CHECKDRAWERCOMMAND_H
#define KT7IMGPROCWORKFLOW_CHECKDRAWERCOMMAND_H

#include <chrono>
#include <vector>

#include <opencv2/core.hpp>

#include "camera/drawercheck.h"
#include "imageprocessingworkflow/framework/abstractcommand.h"

namespace KT7ImgProcWorkflow {

// The drawer check of every capture (reply tag 12, never requested): the
// drawer is home when a circle of the calibrated size lies close to the
// calibrated position inside a square area around it. Registered as the
// captures' drawer check.
class CheckDrawerCommand : public AbstractCommand, public DrawerCheck
{
    Q_OBJECT
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    explicit CheckDrawerCommand(QObject* parent = nullptr);

    bool drawerIsInserted(const cv::Mat& image) override;
    int errorCode() const override { return AbstractCommand::errorCode(); }
    QString errorMessage() const override { return AbstractCommand::errorMessage(); }

    // The acceptance step on the circles found in the smoothed area (area
    // coordinates); sets code 3 and writes the debug image on false.
    bool acceptsCircles(const std::vector<cv::Vec3f>& circles, const cv::Mat& smoothedArea, TimePoint start);

    bool fromJson(const QJsonObject& request) override;
    int protocolCommandVersion() override { return 1; }
    TcpReply getTcpReply() override;

    int xPosDrawerFeatureStart() const;
    int xPosDrawerFeatureEnd() const;
    int yPosDrawerFeatureStart() const;
    int yPosDrawerFeatureEnd() const;
    cv::Point toWorldCoordinates(cv::Point areaPoint) const;

    bool success() const { return m_success; }

    static constexpr int areaFactor = 2;

protected:
    bool run(PipelineContext& pipeline) override;

private:
    bool fail();
    void debugNonValidDrawerFeatures(const cv::Mat& smoothedArea, const std::vector<cv::Vec3f>& circles) const;

    bool m_success = false;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_CHECKDRAWERCOMMAND_H
