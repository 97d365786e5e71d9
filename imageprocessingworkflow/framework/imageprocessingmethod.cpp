/*
 * Holds at most one owned command per step of the measurement chain. slotOfTag chooses the step
 * for a tag, and command and setCommand index the array by that slot. NoSlot acts as both the
 * marker for other tags and the array size.
 */
#include "imageprocessingworkflow/framework/imageprocessingmethod.h"

#include "imageprocessingworkflow/framework/abstractcommand.h"
#include "imageprocessingworkflow/framework/commandtypes.h"

namespace KT7ImgProcWorkflow {

ImageProcessingMethod::Slot ImageProcessingMethod::slotOfTag(qint64 tag)
{
    switch (tag) {
    case CaptureImage:
    // Both capture tags share a slot, so a fixed-time capture replaces a plain capture, and the
    // reverse.
    case FixedIntegrationTimeImageCapture:
        return CaptureSlot;
    case FindCassette:
        return FindCassetteSlot;
    case FindAssayArea:
        return FindAssayAreaSlot;
    case CalculatePeakCurve:
        return CalculatePeakCurveSlot;
    case FindBarcode:
        return FindBarcodeSlot;
    case CheckCassetteOrientation:
        return CheckCassetteOrientationSlot;
    default:
        return NoSlot;
    }
}

ImageProcessingMethod::ImageProcessingMethod() = default;
ImageProcessingMethod::~ImageProcessingMethod() = default;

AbstractCommand* ImageProcessingMethod::command(Slot slot) const
{
    // NoSlot equals the array size, so this check keeps the index in range. An empty slot gives
    // null.
    return slot < NoSlot ? m_commands[slot].get() : nullptr;
}

void ImageProcessingMethod::setCommand(Slot slot, std::unique_ptr<AbstractCommand> command)
{
    // For NoSlot the passed command is not stored and is destroyed when the parameter goes out of
    // scope.
    if (slot < NoSlot)
        m_commands[slot] = std::move(command);
}

} // namespace KT7ImgProcWorkflow
