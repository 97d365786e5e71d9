#ifndef DATAHANDLING_CURVETEXT_H
#define DATAHANDLING_CURVETEXT_H

#include <QString>
#include <QVector>

// A scan curve as text, the same in the result database and the result
// document: each value with six significant digits, closed by ";".
class CurveText
{
public:
    CurveText() = delete;

    static QString format(const QVector<double>& values);
};

#endif // DATAHANDLING_CURVETEXT_H
