#ifndef SCPICOM_SCPISCANCOMMANDS_H
#define SCPICOM_SCPISCANCOMMANDS_H

#include <QString>

#include "scpicom/scpicomerrormsgtable.h"

class KT7ErrorInfo;
class Method;

// The scans of a method over SCPI, by scan number.
class ScpiScanCommands
{
public:
    // Refusals are written into error.
    explicit ScpiScanCommands(KT7ErrorInfo* error);

    bool scanParameter(int number, QString& answer, const Method& method) const;
    // Sets the scan only when the whole text was accepted; the number may lie
    // from 1 to the declared scan count + 1 and to the list length + 1.
    bool setScanParameter(int number, const QString& text, Method& method) const;

private:
    KT7ErrorInfo* m_error;
    ScpiComErrorMsgTable m_errorTable;
};

#endif // SCPICOM_SCPISCANCOMMANDS_H
