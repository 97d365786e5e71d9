/*
 * Reads and writes a method's sample records by sample number. A query formats the first record
 * with that number as five fields through ScpiFieldAnswer. A write splits the text with
 * ScpiMethodFields, builds a new record from the five converted fields and places it in the sample
 * list through ScpiMethodList.
 */
#include "scpicom/scpisamplecommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

bool ScpiSampleCommands::sampleParameter(int number, QString& answer, const Method& method) const
{
    // The search is linear, and only the first record with the number answers; when none has it,
    // the answer is left untouched and false is returned.
    for (const MethodSampleList& sample : method.sampleList()) {
        if (sample.sampleNo() != number)
            continue;
        answer = ScpiFieldAnswer()
                     .text(sample.sampleName())
                     .flag(sample.isDilutionAllowed())
                     .significant(sample.dilutionFactor())
                     .flag(sample.isIncubationSwitchOffAllowed())
                     .whole(sample.incuTime())
                     .joined();
        return true;
    }
    return false;
}

bool ScpiSampleCommands::setSampleParameter(int number, const QString& text, Method& method) const
{
    // The sum is taken in long long, so a count at the top of int still gives a bound one above
    // it; with 3 declared samples, numbers 1 to 4 pass.
    if (number < 1 || number > method.methodInfo().sampleCount() + 1LL)
        return false;
    const ScpiMethodFields fields(text);
    bool dilution = false;
    double factor = 0.0;
    bool switchOff = false;
    int incubation = 0;
    // A missing field or any field that does not convert refuses the whole write before a record
    // is built.
    if (fields.count() < 5 || !fields.toFlag(1, dilution) || !fields.toReal(2, factor)
        || !fields.toFlag(3, switchOff) || !fields.toWhole(4, incubation))
        return false;

    MethodSampleList sample;
    sample.setSampleNo(number);
    sample.setSampleName(fields.text(0));
    sample.setDilutionAllowed(dilution);
    sample.setDilutionFactor(factor);
    sample.setIncubationSwitchOffAllowed(switchOff);
    sample.setIncuTime(incubation);
    if (const MethodSampleList* replaced = ScpiMethodList::at(method.sampleList(), number))
        sample.setIpmText(replaced->ipmText());
    // The record is copied into the list only here, and the result of place is the command's
    // answer.
    return ScpiMethodList::place(method.sampleList(), number, sample);
}
