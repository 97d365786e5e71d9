/*
 * Turns command text into a filled ScpiCommand record. ParseCommand clears the record, runs
 * ScpiParser on the text's UTF-8 bytes and copies the code and suffix. Only when parsing succeeds
 * and HandleParameters turns every parameter into text does the record get its command index and
 * number. Reals become six significant digits, whole numbers are kept only when they fit in an
 * int, booleans become "1" or "0", and quoted strings have their escapes decoded.
 */
#include "scpicom/jpacscpiparserwrapper.h"

#include <limits>

#include "common/unicodeescape.h"
#include "scpicom/scpiparsecode.h"
#include "scpicom/scpiparser.h"

namespace {

bool fitsInt(long long value)
{
    // For example, 2147483648 does not fit, so its command fails with OutOfRange.
    return value >= std::numeric_limits<int>::min() && value <= std::numeric_limits<int>::max();
}

} // namespace

int JPACScpiParserWrapper::ParseCommand(ScpiCommand& command) const
{
    // These are reset first, so a reused record never keeps the last command's parameters or index
    // when this parse fails.
    command.parameters.clear();
    command.parseResult = -1;
    command.commandIndex = -1;

    // UTF-8 whatever the locale, so names keep their characters.
    const ScpiParser::Result parsed = ScpiParser::parse(command.commandText.toUtf8());
    command.parseResult = parsed.code;
    // A zero suffix leaves the record's own value in place.
    if (parsed.suffix != 0)
        command.numericSuffix = parsed.suffix;
    // HandleParameters can overwrite parseResult with OutOfRange or WrongKind, so the returned
    // value is read back from the record.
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
                // For example, 3.14159265 gives "3.14159" and 1234567.0 gives "1.23457e+06".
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
            // Any other parameter type fails the whole command.
            command.parseResult = ScpiParseCode::WrongKind;
            return false;
        }
    }
    return true;
}

QString JPACScpiParserWrapper::ParamToString(const QByteArray& quoted)
{
    return Kt7Util::UnicodeEscape::decode(QString::fromUtf8(quoted));
}
