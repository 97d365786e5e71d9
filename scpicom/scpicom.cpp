/*
 * Sends SCPI command text to registered operations. initialize stores the context and lets the
 * method, system and result command groups register operations by command number through
 * setOperation. handleScpiCommand parses the text, reports parse failures as a system notification
 * and runs the matching entry. It then builds the answer from the entry's AnswerForm and success
 * or fail prefixes. handleScpiCommandMethod points m_activeMethod at a given method for one
 * command and escapes characters beyond ASCII first.
 */
#include "scpicom/scpicom.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/global.h"
#include "common/servicecollectionbase.h"
#include "scpicom/jpacscpiparserwrapper.h"
#include "scpicom/scpicominfo.h"
#include "scpicom/scpimethodcommands.h"
#include "scpicom/scpiresultcommands.h"
#include "scpicom/scpisystemcommands.h"

namespace {

// Puts the method under edit back however the command ended.
class ActiveMethodRestore
{
public:
    ActiveMethodRestore(Method*& active, Method* restore)
        : m_active(active)
        , m_restore(restore)
    {
    }
    // It restores the fixed pointer, not the value seen before, on every exit, including a throw.
    // Copies are deleted because it holds a reference.
    ~ActiveMethodRestore() { m_active = m_restore; }
    ActiveMethodRestore(const ActiveMethodRestore&) = delete;
    ActiveMethodRestore& operator=(const ActiveMethodRestore&) = delete;

private:
    Method*& m_active;
    Method* m_restore;
};

// Code units beyond ASCII travel as "\uXXXX", which quoted strings decode.
QString escapeBeyondAscii(const QString& command)
{
    QByteArray bytes;
    bytes.reserve(command.size());
    for (const QChar c : command) {
        if (c.unicode() > 127)
            bytes.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toLatin1());
        else
            bytes.append(char(c.unicode()));
    }
    // Text after a NUL never reaches the parser.
    const int nul = bytes.indexOf('\0');
    return QString::fromLatin1(nul < 0 ? bytes : bytes.left(nul));
}

} // namespace

ScpiCom::ScpiCom()
    : m_parser(std::make_unique<JPACScpiParserWrapper>())
    , m_error(QString::fromLatin1(ScpiComInfo::ModuleId()), ScpiComErrorMsgTable::EverythingOk, QString())
{
}

ScpiCom::~ScpiCom() = default;

void ScpiCom::initialize(ContextBase* context)
{
    m_context = context;
    m_activeMethod = &m_methodUnderEdit;
    ScpiMethodCommands::registerOn(*this);
    ScpiSystemCommands::registerOn(*this);
    ScpiResultCommands::registerOn(*this);
}

void ScpiCom::setOperation(unsigned index, AnswerForm form, Operation operation)
{
    // An index beyond the table is ignored without a message.
    if (index >= m_operations.size())
        return;
    m_operations[index] = Entry{form, std::move(operation)};
}

bool ScpiCom::handleScpiCommand(const QString& command, QString& answer)
{
    ScpiCommand parsed(command);
    const int code = m_parser->ParseCommand(parsed);
    if (code != 0) {
        reportParseError(code);
        // The answer is the fail prefix followed by the parse code in decimal.
        answer = QLatin1String(failNotation) + QString::number(code);
        return false;
    }
    // A throwing operation still yields a fail answer.
    try {
        runCommand(parsed, answer);
    } catch (...) {
        answer = QStringLiteral("%1 unknown exception!").arg(QLatin1String(failNotation));
    }
    // Success is read from the answer's prefix, so an AlwaysOk entry counts as success even when
    // its operation failed.
    return !answer.startsWith(QLatin1String(failNotation));
}

bool ScpiCom::handleScpiCommandMethod(const QString& command, QString& answer, Method& method)
{
    qCritical() << __FILE__ << __LINE__ << "handleScpiCommandMethod" << command
                << method.methodInfo().methodName();
    ActiveMethodRestore restore(m_activeMethod, &m_methodUnderEdit);
    m_activeMethod = &method;
    return handleScpiCommand(escapeBeyondAscii(command), answer);
}

void ScpiCom::reportParseError(int code)
{
    // Without a context or services, a parse error shows only in the answer.
    ServiceCollectionBase* services = m_context ? m_context->services() : nullptr;
    if (!services)
        return;
    m_errorTable.error(&m_error, ScpiComErrorMsgTable::ParserError, code);
    emit services->showSystemNotification(Global::ERRORTYPE, 0, m_error.moduleId(),
                                          m_error.number(), m_error.text());
}

void ScpiCom::runCommand(const ScpiCommand& command, QString& answer)
{
    const Entry* entry = command.commandNumber < m_operations.size()
                             ? &m_operations[command.commandNumber]
                             : nullptr;
    // A command number outside the table or an entry without a function is answered as not
    // implemented.
    if (!entry || !entry->run) {
        answer = QStringLiteral("%1 scpi command not implemented.").arg(QLatin1String(failNotation));
        return;
    }

    QString text;
    const bool ok = entry->run(command, text);
    const QString prefix = QLatin1String(ok ? successNotation : failNotation);
    // Prefixed keeps the text on failure, TextOrErr drops it, Status sends only the prefix, and
    // AlwaysOk always uses the success prefix.
    switch (entry->form) {
    case AnswerForm::Prefixed:
        answer = prefix + text;
        break;
    case AnswerForm::TextOrErr:
        answer = ok ? prefix + text : prefix;
        break;
    case AnswerForm::Status:
        answer = prefix;
        break;
    case AnswerForm::AlwaysOk:
        answer = QLatin1String(successNotation) + text;
        break;
    }
}

QString ScpiCom::ModuleId()
{
    return QString::fromLatin1(ScpiComInfo::ModuleId());
}

QString ScpiCom::Version()
{
    return ScpiComInfo::Version();
}
