#ifndef SCPICOM_SCPIFIELDANSWER_H
#define SCPICOM_SCPIFIELDANSWER_H

#include <QString>
#include <QStringList>

// Builds a METHod answer field by field.
class ScpiFieldAnswer
{
public:
    ScpiFieldAnswer& text(const QString& value);
    ScpiFieldAnswer& whole(int value);
    ScpiFieldAnswer& flag(bool value);
    ScpiFieldAnswer& fixed(double value, int decimals);
    // Shortest form with six significant digits.
    ScpiFieldAnswer& significant(double value);

    QString joined() const;

private:
    QStringList m_fields;
};

#endif // SCPICOM_SCPIFIELDANSWER_H
