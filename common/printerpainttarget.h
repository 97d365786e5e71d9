#ifndef PRINTERPAINTTARGET_H
#define PRINTERPAINTTARGET_H

#include "common/labelpainttarget.h"

#include <QPrinter>

// The label page on a CUPS print queue.
class PrinterPaintTarget : public LabelPaintTarget
{
public:
    explicit PrinterPaintTarget(const QString& queueName);

    bool isValid() const override;
    QPaintDevice* device() override;
    bool finish() override;

    const QPrinter& printer() const;

private:
    QPrinter m_printer;
};

#endif // PRINTERPAINTTARGET_H
