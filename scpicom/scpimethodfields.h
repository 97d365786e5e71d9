#ifndef SCPICOM_SCPIMETHODFIELDS_H
#define SCPICOM_SCPIMETHODFIELDS_H

#include <QString>
#include <QStringList>

// The fields of a METHod set text: split at every separator, empty fields
// counted, so an empty text is one empty field.
class ScpiMethodFields
{
public:
    static const QString _tagSeparator;

    explicit ScpiMethodFields(const QString& text);

    int count() const { return m_fields.size(); }
    bool has(int index) const { return index >= 0 && index < m_fields.size(); }
    QString text(int index) const { return m_fields.value(index); }
    const QString& whole() const { return m_text; }

    // False when the field is missing or does not convert; value is then untouched.
    bool toWhole(int index, int& value) const;
    bool toFlag(int index, bool& value) const;  // a whole number, above 0 means set
    bool toReal(int index, double& value) const;
    // A real, or "~" standing for a value left open.
    bool isRealOrOpen(int index) const;
    bool isWholeOrOpen(int index) const;
    // The fields from first on, joined as written.
    QString joined(int first, int count) const;

private:
    QString m_text;
    QStringList m_fields;
};

#endif // SCPICOM_SCPIMETHODFIELDS_H
