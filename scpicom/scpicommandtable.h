#ifndef SCPICOM_SCPICOMMANDTABLE_H
#define SCPICOM_SCPICOMMANDTABLE_H

#include <cstdint>

// The SCPI command set as data: entry i of both arrays describes the command
// with index i; the entry after the last command is empty and ends the table.
namespace ScpiTable {

enum ParamType : uint32_t {
    NoParameter = 0,
    Numeric = 1,
    Boolean = 2,
    CharacterData = 3,
    QuotedString = 4,
    UnquotedString = 5
};

// Attributes of a numeric value or a boolean; all zero in this table: no
// units after a number, no default for a boolean.
struct ValueAttributes {
    int32_t units = 0;
    int32_t defaultValue = 0;
};

struct ParamSpec {
    uint8_t optional;   // bit 0: the parameter may be left out
    uint32_t type;      // ParamType
    const ValueAttributes* attributes;
};

constexpr int kParamSlots = 8;
constexpr int kCommandCount = 81;

extern const ValueAttributes sNoUnits;
extern const ValueAttributes sBNoDef;
extern const char* const SSpecCmdKeywords[kCommandCount + 1];
extern const ParamSpec sSpecCommand[kCommandCount + 1][kParamSlots];

} // namespace ScpiTable

#endif // SCPICOM_SCPICOMMANDTABLE_H
