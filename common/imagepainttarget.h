#ifndef IMAGEPAINTTARGET_H
#define IMAGEPAINTTARGET_H

#include "common/labelpainttarget.h"

#include <QImage>

// The label page as a gray image of the label's size in device pixels,
// saved as PNG on finish. Stands in for the printer on the desktop and in tests.
class ImagePaintTarget : public LabelPaintTarget
{
public:
    explicit ImagePaintTarget(const QString& pngPath);

    bool isValid() const override;
    QPaintDevice* device() override;
    bool finish() override;

    const QImage& image() const;

private:
    QString m_pngPath;
    QImage m_image;
};

#endif // IMAGEPAINTTARGET_H
