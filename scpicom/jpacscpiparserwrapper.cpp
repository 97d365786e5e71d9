#include "scpicom/jpacscpiparserwrapper.h"

#include <limits>

#include "scpicom/scpiparsecode.h"
#include "scpicom/scpiparser.h"

namespace {

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool fitsInt(long long value)
{
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

int JPACScpiParserWrapper::ParseCommand(ScpiCommand& command) const
{
    command.parameters.clear();
    command.parseResult = -1;
    command.commandIndex = -1;

    // UTF-8 whatever the locale, so names keep their characters.
    const ScpiParser::Result parsed = ScpiParser::parse(command.commandText.toUtf8());
    command.parseResult = parsed.code;
    if (parsed.suffix != 0)
        command.numericSuffix = parsed.suffix;
    if (parsed.code == ScpiParseCode::Success && HandleParameters(parsed.parameters, command)) {
        command.commandIndex = parsed.index;
        command.commandNumber = unsigned(parsed.index);
    }
    return command.parseResult;
}

bool JPACScpiParserWrapper::HandleParameters(const ScpiParameter* parameters,
                                             ScpiCommand& command) const
{
    for (int i = 0; i < ScpiTable::kParamSlots && parameters[i].type != ScpiTable::NoParameter; ++i) {
        const ScpiParameter& parameter = parameters[i];
        switch (parameter.type) {
        case ScpiTable::Numeric:
            if (parameter.real) {
                command.parameters.append(QString::number(parameter.value, 'g', 6));
            } else if (parameter.wholeFits && fitsInt(parameter.whole)) {
                command.parameters.append(QString::number(parameter.whole));
            } else {
                command.parseResult = ScpiParseCode::OutOfRange;
                command.parameters.clear();
                return false;
            }
            break;
        case ScpiTable::Boolean:
            command.parameters.append(parameter.boolean ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case ScpiTable::QuotedString:
            command.parameters.append(ParamToString(parameter.text));
            break;
        default:
            command.parseResult = ScpiParseCode::WrongKind;
            return false;
        }
    }
    return true;
}

QString JPACScpiParserWrapper::ParamToString(const QByteArray& quoted)
{
    const QString text = QString::fromUtf8(quoted);
    // A "\u" escape with four hex digits becomes that UTF-16 code unit; the
    // search goes on after it, so an escaped backslash starts nothing new.
    QString result;
    result.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\\') && i + 6 <= text.size() && text.at(i + 1) == QLatin1Char('u')) {
            int value = 0;
            int k = 2;
            for (; k < 6; ++k) {
                const int digit = hexValue(text.at(i + k));
                if (digit < 0)
                    break;
                value = value * 16 + digit;
            }
            if (k == 6) {
                result.append(QChar(ushort(value)));
                i += 5;
                continue;
            }
        }
        result.append(text.at(i));
    }
    return result;
}
