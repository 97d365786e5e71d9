#ifndef DATAHANDLING_CALCRESULT_H
#define DATAHANDLING_CALCRESULT_H

#include <QString>

// One computed value of a parameter result with its display text.
class CalcResult
{
public:
    // A negative precision means 2 decimals, more than 17 means 17. The
    // display text is the number when valid, else the given invalid text.
    void SetResult(double value, bool valid, const QString& unit, const QString& invalidText,
                   int precision);
    // Back to an invalid empty value; the isSet flag is left to the owner.
    void Reset();

    double value = 0.0;
    bool valid = false;
    QString unit;
    QString text;
    bool isSet = true;
    int precision = 2;
};

#endif // DATAHANDLING_CALCRESULT_H
