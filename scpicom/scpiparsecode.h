#ifndef SCPICOM_SCPIPARSECODE_H
#define SCPICOM_SCPIPARSECODE_H

// Results of parsing one SCPI command line, as they appear in "Err:" answers.
namespace ScpiParseCode {

enum Code : int {
    Success = 0,
    NoCommand = 10,
    BadSuffix = 14,
    OutOfRange = 20,
    TextAfterNumber = 30,
    WrongKind = 40,
    ParameterCount = 50,
    OpenQuote = 60,
    UnpairedParenthesis = 65,
    NoMatch = 70
};

} // namespace ScpiParseCode

#endif // SCPICOM_SCPIPARSECODE_H
