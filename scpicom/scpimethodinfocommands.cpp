/*
 * Reads and writes the method-wide part of the active method: its name, lot and product ids, and
 * the declared list counts. Queries answer with the sizes of the lists the method actually holds.
 * Setters only record declared counts in the method info, after range-checking them.
 */
#include "scpicom/scpimethodinfocommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpimethodfields.h"

namespace {

bool nonEmptyLength(int length, QString& answer)
{
    // An empty scan or sample list fails the query instead of answering "0".
    if (length <= 0)
        return false;
    answer = QString::number(length);
    return true;
}

} // namespace

bool ScpiMethodInfoCommands::methodInfo(QString& answer, const Method& method) const
{
    const MethodInfo& info = method.methodInfo();
    // The three texts are joined in the same order setMethodInfo reads them.
    answer = ScpiFieldAnswer().text(info.methodName()).text(info.lotId()).text(info.productId()).joined();
    return true;
}

bool ScpiMethodInfoCommands::setMethodInfo(const QString& text, Method& method) const
{
    const ScpiMethodFields fields(text);
    // Fewer than three fields fail with nothing changed; fields after the third are ignored.
    if (fields.count() < 3)
        return false;
    MethodInfo& info = method.methodInfo();
    info.setMethodName(fields.text(0));
    info.setLotId(fields.text(1));
    info.setProductId(fields.text(2));
    // Each accepted set appends one protocol header numbered 0 with version 0. The Info command
    // empties the method first, so after it the method holds exactly one.
    ProtocolBase header;
    header.setNumber(0);
    header.setVersion(0);
    method.protocolInfoList().append(header);
    return true;
}

bool ScpiMethodInfoCommands::scanListCount(QString& answer, const Method& method) const
{
    return nonEmptyLength(method.scanList().size(), answer);
}

bool ScpiMethodInfoCommands::sampleListCount(QString& answer, const Method& method) const
{
    return nonEmptyLength(method.sampleList().size(), answer);
}

// Unlike the scan and sample counts, an empty parameter list answers "0".
bool ScpiMethodInfoCommands::paramListCount(QString& answer, const Method& method) const
{
    answer = QString::number(method.parameterList().size());
    return true;
}

bool ScpiMethodInfoCommands::finalEvalCount(QString& answer, const Method& method) const
{
    answer = QString::number(method.finalEvaluationMatrix().size());
    return true;
}

bool ScpiMethodInfoCommands::setScanCount(const QString& value, Method& method) const
{
    return setDeclared(value, method.methodInfo(), &MethodInfo::setScanCount);
}

bool ScpiMethodInfoCommands::setSampleCount(const QString& value, Method& method) const
{
    return setDeclared(value, method.methodInfo(), &MethodInfo::setSampleCount);
}

bool ScpiMethodInfoCommands::setParamListCount(const QString& value, Method& method) const
{
    return setDeclared(value, method.methodInfo(), &MethodInfo::setParaCount);
}

bool ScpiMethodInfoCommands::setFinalEvalCount(const QString& value, Method& method) const
{
    return setDeclared(value, method.methodInfo(), &MethodInfo::setEvalCount, ScpiMethodBounds::MaxEvaluationRows);
}

bool ScpiMethodInfoCommands::setDeclared(const QString& value, MethodInfo& info, void (MethodInfo::*setter)(int),
                                         int maximum)
{
    bool ok = false;
    const int count = value.toInt(&ok, 10);
    // Only 1 to maximum is accepted. With MaxEvaluationRows 1000, "1000" passes, while "0", "1001"
    // and "12a" fail.
    if (!ok || count < 1 || count > maximum)
        return false;
    (info.*setter)(count);
    return true;
}
