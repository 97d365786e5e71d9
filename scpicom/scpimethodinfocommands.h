#ifndef SCPICOM_SCPIMETHODINFOCOMMANDS_H
#define SCPICOM_SCPIMETHODINFOCOMMANDS_H

#include <QString>

#include "scpicom/scpimethodbounds.h"

class Method;
class MethodInfo;

// The method header over SCPI: name, lot and product, the declared counts
// and the lengths of the lists.
class ScpiMethodInfoCommands
{
public:
    bool methodInfo(QString& answer, const Method& method) const;
    // Expects the method already reset; fewer than three fields fail.
    bool setMethodInfo(const QString& text, Method& method) const;

    // Length of the scan or sample list; fails for an empty list.
    bool scanListCount(QString& answer, const Method& method) const;
    bool sampleListCount(QString& answer, const Method& method) const;
    bool paramListCount(QString& answer, const Method& method) const;
    bool finalEvalCount(QString& answer, const Method& method) const;

    // The declared counts: a whole number from 1 to the bound of its list
    // (ScpiMethodBounds).
    bool setScanCount(const QString& value, Method& method) const;
    bool setSampleCount(const QString& value, Method& method) const;
    bool setParamListCount(const QString& value, Method& method) const;
    bool setFinalEvalCount(const QString& value, Method& method) const;

private:
    static bool setDeclared(const QString& value, MethodInfo& info, void (MethodInfo::*setter)(int),
                            int maximum = ScpiMethodBounds::MaxEntries);
};

#endif // SCPICOM_SCPIMETHODINFOCOMMANDS_H
