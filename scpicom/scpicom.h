#ifndef SCPICOM_SCPICOM_H
#define SCPICOM_SCPICOM_H

#include <array>
#include <functional>
#include <memory>

#include <QPointer>
#include <QString>

#include "common/kt7errorinfo.h"
#include "datahandling/model/method.h"
#include "scpicom/scpicommand.h"
#include "scpicom/scpicommandtable.h"
#include "scpicom/scpicomerrormsgtable.h"
#include "scpicom/scpimethodeditor.h"

class ContextBase;
class JPACScpiParserWrapper;

// The instrument's SCPI dispatcher: parses one command line, runs the
// command its table index selects and answers "Ok:..." or "Err:...".
// Main thread only; shared by every studio connection.
class ScpiCom
{
public:
    static constexpr const char* successNotation = "Ok:";
    static constexpr const char* failNotation = "Err:";

    // How an operation's success flag and text become the answer.
    enum class AnswerForm {
        Prefixed,   // "Ok:" or "Err:" before whatever text the operation wrote
        TextOrErr,  // "Ok:" and the text, or exactly "Err:"
        Status,     // exactly "Ok:" or "Err:"
        AlwaysOk    // "Ok:" and the text, whatever the operation found
    };
    using Operation = std::function<bool(const ScpiCommand& command, QString& text)>;

    ScpiCom();
    ~ScpiCom();
    ScpiCom(const ScpiCom&) = delete;
    ScpiCom& operator=(const ScpiCom&) = delete;

    void initialize(ContextBase* context);

    // Writes the complete answer; true exactly when it does not begin with "Err:".
    bool handleScpiCommand(const QString& command, QString& answer);
    // The same against the given method instead of the method under edit.
    bool handleScpiCommandMethod(const QString& command, QString& answer, Method& method);

    // The operation run for a table index; indexes without one answer
    // "Err: scpi command not implemented.".
    void setOperation(unsigned index, AnswerForm form, Operation operation);

    ContextBase* context() const { return m_context; }
    Method& methodUnderEdit() { return m_methodUnderEdit; }
    // Which studio connection may change the method under edit.
    ScpiMethodEditor& methodEditor() { return m_methodEditor; }
    Method* activeMethod() const { return m_activeMethod; }
    // The studio connection whose command runs; none for the screens'.
    QObject* caller() const { return m_caller; }
    void setCaller(QObject* caller) { m_caller = caller; }
    const KT7ErrorInfo& lastError() const { return m_error; }
    KT7ErrorInfo* errorRecord() { return &m_error; }
    const ScpiComErrorMsgTable& errorTable() const { return m_errorTable; }

    static QString ModuleId();
    static QString Version();

private:
    struct Entry {
        AnswerForm form = AnswerForm::Status;
        Operation run;
    };

    void reportParseError(int code);
    void runCommand(const ScpiCommand& command, QString& answer);

    std::unique_ptr<JPACScpiParserWrapper> m_parser;
    ContextBase* m_context = nullptr;
    Method m_methodUnderEdit;
    ScpiMethodEditor m_methodEditor{m_methodUnderEdit};
    Method* m_activeMethod = nullptr;
    QPointer<QObject> m_caller;
    KT7ErrorInfo m_error;
    ScpiComErrorMsgTable m_errorTable;
    std::array<Entry, ScpiTable::kCommandCount> m_operations;
};

#endif // SCPICOM_SCPICOM_H
