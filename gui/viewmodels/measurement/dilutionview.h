#ifndef DILUTIONVIEW_H
#define DILUTIONVIEW_H

#include <QString>

// One specimen and dilution choice: the text shown, the dilution factor and
// the reference of the additional-data item behind it.
class DilutionView
{
public:
    DilutionView(const QString& name, double value, const QString& ref);

    QString getName() const { return m_name; }
    double getValue() const { return m_value; }
    QString getRef() const { return m_ref; }

private:
    QString m_name;
    double m_value;
    QString m_ref;
};

#endif // DILUTIONVIEW_H
