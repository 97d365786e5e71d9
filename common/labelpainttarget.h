#ifndef LABELPAINTTARGET_H
#define LABELPAINTTARGET_H

#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>

class QPaintDevice;

// Where one label page is painted: the print queue in production, an image
// on the desktop and in tests. Both use the same label geometry.
class LabelPaintTarget
{
public:
    // Device pixels per inch of the label page.
    static constexpr int kResolutionDpi = 120;

    // The 54 x 101 mm label.
    static QPageSize pageSize();

    virtual ~LabelPaintTarget();

    virtual bool isValid() const = 0;
    virtual QPaintDevice* device() = 0;
    // Hands the painted page on once the painter has ended; false when that fails.
    virtual bool finish() = 0;
};

// Makes the paint target for a print queue.
using LabelPaintTargetFactory = std::function<std::unique_ptr<LabelPaintTarget>(const QString& queueName)>;

#endif // LABELPAINTTARGET_H
