/*
 * Answers and stores rows of the final evaluation matrix. An answer is the row's result text
 * followed by each condition's value. A set text becomes a new row numbered by the position, whose
 * conditions are numbered from 1 in field order.
 */
#include "scpicom/scpifinalevalcommands.h"

#include "datahandling/model/method.h"
#include "scpicom/scpifieldanswer.h"
#include "scpicom/scpimethodfields.h"
#include "scpicom/scpimethodlist.h"

bool ScpiFinalEvalCommands::finalEvaluation(int position, QString& answer, const Method& method) const
{
    const FinalEvalResultRow* row = ScpiMethodList::at(method.finalEvaluationMatrix(), position);
    if (!row || row->no() != position)
        return false;
    ScpiFieldAnswer fields;
    fields.text(row->result());
    for (const FinalEvalResultRow::Condition& condition : row->condition())
        fields.whole(condition.second);
    answer = fields.joined();
    return true;
}

bool ScpiFinalEvalCommands::setFinalEvaluation(int position, const QString& text, Method& method) const
{
    const ScpiMethodFields fields(text);
    FinalEvalResultRow row;
    row.setNo(position);
    row.setResult(fields.text(0));
    for (int field = 1; field < fields.count(); ++field) {
        int value = 0;
        // A field that is not an integer is not rejected; its condition value stays 0.
        fields.toWhole(field, value);
        row.condition().append(FinalEvalResultRow::Condition(field, value));
    }
    return ScpiMethodList::place(method.finalEvaluationMatrix(), position, row);
}
