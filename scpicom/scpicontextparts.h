#ifndef SCPICOM_SCPICONTEXTPARTS_H
#define SCPICOM_SCPICONTEXTPARTS_H

#include <QString>

#include "scpicom/scpicom.h"

class KT7Settings;
class MeasurementWorkflowBase;
class ServiceCollectionBase;
class SettingsDevice;
class SettingsSystem;

// The parts of the application context that the SCPI commands reach; each
// is null when the context or a part on the way to it is missing.
class ScpiContextParts
{
public:
    using Handler = bool (*)(ScpiCom& scpi, const ScpiCommand& command, QString& text);
    // Registers handler for the table index on scpi.
    static void add(ScpiCom& scpi, unsigned index, ScpiCom::AnswerForm form, Handler handler);

    static ServiceCollectionBase* services(const ScpiCom& scpi);
    static KT7Settings* settings(const ScpiCom& scpi);
    static SettingsDevice* device(const ScpiCom& scpi);
    static SettingsSystem* system(const ScpiCom& scpi);
    static MeasurementWorkflowBase* workflow(const ScpiCom& scpi);

    // The parameter at position as an integer, 0 when it is absent or no integer text.
    static int integer(const ScpiCommand& command, int position);
    // The parameter at position as a whole number; false when it is absent or
    // carries a fraction (a numeric parameter with one arrives as a 'g' text).
    static bool wholeNumber(const ScpiCommand& command, int position, int& value);

    // The longest text a client may store (names, identity texts, setting
    // values): every later read of the setting carries it.
    static constexpr int maxTextLength = 256;
    // The parameter at position (empty when absent), when it is no longer than maxTextLength.
    static bool shortText(const ScpiCommand& command, int position, QString& text);
};

#endif // SCPICOM_SCPICONTEXTPARTS_H
