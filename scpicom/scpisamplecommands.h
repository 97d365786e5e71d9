#ifndef SCPICOM_SCPISAMPLECOMMANDS_H
#define SCPICOM_SCPISAMPLECOMMANDS_H

#include <QString>

class Method;

// The samples of a method over SCPI, by sample number.
class ScpiSampleCommands
{
public:
    bool sampleParameter(int number, QString& answer, const Method& method) const;
    // All five fields must be given and convert; the number may lie from 1 to
    // the declared sample count + 1 and to the list length + 1. A replaced
    // sample keeps its IPM text, which the record does not carry.
    bool setSampleParameter(int number, const QString& text, Method& method) const;
};

#endif // SCPICOM_SCPISAMPLECOMMANDS_H
