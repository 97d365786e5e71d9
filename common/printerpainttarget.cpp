#include "common/printerpainttarget.h"

PrinterPaintTarget::PrinterPaintTarget(const QString& queueName)
    : m_printer(QPrinter::HighResolution)
{
    m_printer.setPrinterName(queueName);
    m_printer.setResolution(kResolutionDpi);
    m_printer.setPageSize(pageSize());
    // The origin is the label's corner, not the printable area's.
    m_printer.setFullPage(true);
    m_printer.setColorMode(QPrinter::GrayScale);
    m_printer.setPageOrientation(QPageLayout::Portrait);
}

bool PrinterPaintTarget::isValid() const
{
    return m_printer.isValid();
}

QPaintDevice* PrinterPaintTarget::device()
{
    return &m_printer;
}

bool PrinterPaintTarget::finish()
{
    // Ending the painter has already sent the job to the queue.
    return true;
}

const QPrinter& PrinterPaintTarget::printer() const
{
    return m_printer;
}
