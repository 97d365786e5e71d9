#ifndef KT7IMGPROCWORKFLOW_IMAGEPROCESSINGMETHOD_H
#define KT7IMGPROCWORKFLOW_IMAGEPROCESSINGMETHOD_H

#include <array>
#include <memory>

#include <QString>
#include <QtGlobal>

namespace KT7ImgProcWorkflow {

class AbstractCommand;

// The commands of one image-processing method (IPM), by their place in the
// measurement chain. The method is their only owner.
class ImageProcessingMethod
{
public:
    enum Slot {
        CaptureSlot,
        FindCassetteSlot,
        FindAssayAreaSlot,
        CalculatePeakCurveSlot,
        FindBarcodeSlot,
        CheckCassetteOrientationSlot,
        NoSlot
    };

    // The slot a command of the tag is kept in, NoSlot for the others.
    static Slot slotOfTag(qint64 tag);

    ImageProcessingMethod();
    ~ImageProcessingMethod();
    ImageProcessingMethod(const ImageProcessingMethod&) = delete;
    ImageProcessingMethod& operator=(const ImageProcessingMethod&) = delete;

    QString id() const { return m_id; }
    void setId(const QString& id) { m_id = id; }

    AbstractCommand* command(Slot slot) const;
    // Takes the command; an earlier command of the slot is destroyed.
    void setCommand(Slot slot, std::unique_ptr<AbstractCommand> command);

    AbstractCommand* captureCommand() const { return command(CaptureSlot); }
    AbstractCommand* findCassetteCommand() const { return command(FindCassetteSlot); }
    AbstractCommand* findAssayAreaCommand() const { return command(FindAssayAreaSlot); }
    AbstractCommand* calculatePeakCurveCommand() const { return command(CalculatePeakCurveSlot); }
    AbstractCommand* findBarcodeCommand() const { return command(FindBarcodeSlot); }
    AbstractCommand* checkCassetteOrientationCommand() const { return command(CheckCassetteOrientationSlot); }

private:
    QString m_id;
    std::array<std::unique_ptr<AbstractCommand>, NoSlot> m_commands;
};

} // namespace KT7ImgProcWorkflow

#endif // KT7IMGPROCWORKFLOW_IMAGEPROCESSINGMETHOD_H
