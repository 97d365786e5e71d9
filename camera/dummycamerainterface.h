#ifndef KT7IMGPROCWORKFLOW_DUMMYCAMERAINTERFACE_H
#define KT7IMGPROCWORKFLOW_DUMMYCAMERAINTERFACE_H

#include <QDateTime>
#include <QFileInfoList>
#include <QString>

#include "camera/icamerainterface.h"

namespace KT7ImgProcWorkflow {

// The camera of a PC: every capture is the next image file of a folder (name
// order, round and round), every light, gain and exposure request succeeds
// without effect. A new or rewritten file, or a changed set of names,
// restarts the sequence at the first file.
class DummyCameraInterface : public ICameraInterface
{
public:
    DummyCameraInterface();

    void setDummyImageFolder(const QString& folder);
    QString dummyImageFolder() const { return m_dummyImageFolder; }
    void readDummyImages();

    void setLightingControl(Hardware::Lighting*) override {}
    bool applyCameraParametersOnCamera() override { return true; }
    bool setIntegrationTime(unsigned, Global::Color) override { return true; }
    bool setGlobalIntegrationTime(unsigned) override { return true; }
    void switchGroupOn(Hardware::Lighting::Group, Global::Color) override {}
    void switchGroupOn(Hardware::Lighting::Group, Global::Color, int) override {}
    void resetLighting() override {}
    bool switchDefaultLightsOn() override { return true; }
    bool switchAllLightsOff() override { return true; }
    cv::Mat getUnmodifiedImageCapture() override;
    unsigned short gainBlack() override { return 0; }
    unsigned short gainRed() override { return 0; }
    unsigned short gainGreen1() override { return 0; }
    unsigned short gainGreen2() override { return 0; }
    unsigned short gainBlue() override { return 0; }
    void setGainBlack(unsigned short) override {}
    void setGainRed(unsigned short) override {}
    void setGainGreen1(unsigned short) override {}
    void setGainGreen2(unsigned short) override {}
    void setGainBlue(unsigned short) override {}
    // No search: the next file, and success.
    bool setIntegrationTimeByGrayValueTarget(cv::Mat& image, Global::Color color, bool ignoreSaturation) override;
    cv::Mat getImageCapture(Global::Color color) override;
    using ICameraInterface::getImageCapture;

private:
    QFileInfoList listImages(int sortFlags) const;

    QString m_dummyImageFolder;
    QFileInfoList m_dummyImages;
    QDateTime m_newestImageTime;
    // Images handed out since the list was last read.
    unsigned m_counter = 0;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_DUMMYCAMERAINTERFACE_H
