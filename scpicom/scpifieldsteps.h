#ifndef SCPICOM_SCPIFIELDSTEPS_H
#define SCPICOM_SCPIFIELDSTEPS_H

#include <QString>

#include "scpicom/scpimethodfields.h"

// Stores the fields of a set text into a record in field order, each before
// the next is looked at. A text with fewer fields stops after its last one
// and succeeds; a field that does not convert stops with failure and leaves
// the fields before it stored.
class ScpiFieldSteps
{
public:
    explicit ScpiFieldSteps(const ScpiMethodFields& fields)
        : m_fields(fields)
    {
    }

    template<typename T>
    ScpiFieldSteps& whole(T& record, void (T::*setter)(int))
    {
        int value = 0;
        if (take([&] { return m_fields.toWhole(m_next, value); }))
            (record.*setter)(value);
        return *this;
    }

    template<typename T>
    ScpiFieldSteps& flag(T& record, void (T::*setter)(bool))
    {
        bool value = false;
        if (take([&] { return m_fields.toFlag(m_next, value); }))
            (record.*setter)(value);
        return *this;
    }

    template<typename T>
    ScpiFieldSteps& real(T& record, void (T::*setter)(double))
    {
        double value = 0.0;
        if (take([&] { return m_fields.toReal(m_next, value); }))
            (record.*setter)(value);
        return *this;
    }

    template<typename T>
    ScpiFieldSteps& text(T& record, void (T::*setter)(const QString&))
    {
        const QString value = m_fields.text(m_next);
        if (take([] { return true; }))
            (record.*setter)(value);
        return *this;
    }

    bool failed() const { return m_failed; }
    // Whether the text went on beyond the fields taken so far.
    bool hasMore() const { return !m_failed && m_fields.has(m_next); }
    int next() const { return m_next; }

private:
    // Converts the next field when there is one and nothing failed yet.
    template<typename Convert>
    bool take(Convert convert)
    {
        if (!hasMore())
            return false;
        if (!convert()) {
            m_failed = true;
            return false;
        }
        ++m_next;
        return true;
    }

    const ScpiMethodFields& m_fields;
    int m_next = 0;
    bool m_failed = false;
};

#endif // SCPICOM_SCPIFIELDSTEPS_H
