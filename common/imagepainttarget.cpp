/*
 * Paints the label into an in-memory 8-bit gray image sized from the shared page size at the
 * shared resolution. finish() saves it as PNG into a QSaveFile and hands that to SaveFileCommit;
 * the first step that fails skips the rest.
 */
#include "common/imagepainttarget.h"

#include <QSaveFile>

#include "common/savefilecommit.h"

namespace {
constexpr double kInchesPerMeter = 1.0 / 0.0254;
}

ImagePaintTarget::ImagePaintTarget(const QString& pngPath)
    : m_pngPath(pngPath)
    , m_image(pageSize().sizePixels(kResolutionDpi), QImage::Format_Grayscale8)
{
    m_image.fill(Qt::white);
    // 120 dpi divided by 0.0254 m per inch is 4724.4, rounded to 4724 dots per meter, so the PNG
    // records the resolution its pixels were sized for.
    const int dotsPerMeter = qRound(kResolutionDpi * kInchesPerMeter);
    m_image.setDotsPerMeterX(dotsPerMeter);
    m_image.setDotsPerMeterY(dotsPerMeter);
}

bool ImagePaintTarget::isValid() const
{
    return !m_image.isNull();
}

QPaintDevice* ImagePaintTarget::device()
{
    return &m_image;
}

bool ImagePaintTarget::finish()
{
    QSaveFile file(m_pngPath);
    return file.open(QIODevice::WriteOnly) && m_image.save(&file, "PNG") && Kt7Util::SaveFileCommit::commit(file);
}

const QImage& ImagePaintTarget::image() const
{
    return m_image;
}
