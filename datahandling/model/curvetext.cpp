/*
 * Joins values as six-significant-digit text, each followed by ";", so {1.5, 2} gives "1.5;2;".
 */
#include "datahandling/model/curvetext.h"

QString CurveText::format(const QVector<double>& values)
{
    QString text;
    text.reserve(values.size() * 8);
    for (double value : values) {
        text.append(QString::number(value, 'g', 6));
        text.append(QLatin1Char(';'));
    }
    return text;
}
