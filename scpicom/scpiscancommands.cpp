/*
 * Answers and sets a method's scan records by scan number. A query joins six fields of the first
 * matching record. A write walks the text's fields into a fresh record with ScpiFieldSteps and
 * then places it in the scan list. Each refused write is reported through the error table into the
 * error info given at construction, together with the number and the text.
 */
#include "scpicom/scpiscancommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpifieldsteps.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

ScpiScanCommands::ScpiScanCommands(KT7ErrorInfo* error)
    : m_error(error)
{
}

bool ScpiScanCommands::scanParameter(int number, QString& answer, const Method& method) const
{
    for (const MethodScanList& scan : method.scanList()) {
        if (scan.scanNo() != number)
            continue;
        answer = ScpiFieldAnswer()
                     .whole(scan.noise())
                     .whole(scan.xStart())
                     .whole(scan.xEnd())
                     .text(scan.placeHolder())
                     .text(scan.roiId())
                     .whole(scan.sampleNo())
                     .joined();
        return true;
    }
    return false;
}

bool ScpiScanCommands::setScanParameter(int number, const QString& text, Method& method) const
{
    // The sum is taken in long long, so the count plus one cannot overflow; with 2 declared scans,
    // numbers 1 to 3 pass, and on refusal the bound 3 is reported.
    const long long bound = method.methodInfo().scanCount() + 1LL;
    if (number < 1 || number > bound) {
        m_errorTable.error(m_error, ScpiComErrorMsgTable::IndexOutOfRange, number, text, QString::number(bound));
        return false;
    }

    const ScpiMethodFields fields(text);
    MethodScanList scan;
    scan.setScanNo(number);
    // The steps take the fields in order, one per setter; next() is the index the steps have
    // reached, used both to look at the ROI id before it is taken and to name the failing field.
    ScpiFieldSteps steps(fields);
    steps.whole(scan, &MethodScanList::setNoise)
        .whole(scan, &MethodScanList::setXStart)
        .whole(scan, &MethodScanList::setXEnd)
        .text(scan, &MethodScanList::setPlaceHolder);
    // An empty ROI id gets its own error before the remaining steps run; when no field is left,
    // this check is skipped and the following steps decide.
    if (steps.hasMore() && fields.text(steps.next()).isEmpty()) {
        m_errorTable.error(m_error, ScpiComErrorMsgTable::RoiIdEmpty, number);
        return false;
    }
    steps.text(scan, &MethodScanList::setRoiId).whole(scan, &MethodScanList::setSampleNo);
    if (steps.failed()) {
        m_errorTable.error(m_error, ScpiComErrorMsgTable::ParsingParameterFailed, number, text, steps.next());
        return false;
    }

    // Unlike the first check, this refusal reports the list's current size, since place can turn
    // down a number that the declared count allowed.
    if (!ScpiMethodList::place(method.scanList(), number, scan)) {
        m_errorTable.error(m_error, ScpiComErrorMsgTable::IndexOutOfRange, number, text,
                           method.scanList().size());
        return false;
    }
    return true;
}
