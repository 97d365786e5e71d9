/*
 * Base for numbered message tables: a component registers its rows and their count, then getError
 * looks the number up, fills the text's placeholders from the arguments one at a time in order,
 * and stores the finished text in an error record with the module id.
 */
#ifndef ERRORMESSAGETABLEBASE_H
#define ERRORMESSAGETABLEBASE_H

#include <iostream>

#include <QString>

#include "common/kt7errorinfo.h"
#include "common/messageformat.h"

// Base of every component's numbered message table. Row 0 is the fallback
// for numbers that the table does not carry.
class ErrorMessageTableBase
{
public:
    struct MsgTable {
        int number;
        const char* text;
    };

    ErrorMessageTableBase() = default;

    void setMsgTable(const MsgTable* rows, const int* count);

    QString getMsg(int number) const;

    void createError(KT7ErrorInfo* info, int number, QString& text, const char* moduleId) const;

    static QString createMessage(QString& message)
    {
        // Writes the function signature to standard output at every step.
        std::cout << __PRETTY_FUNCTION__ << std::endl;
        return message;
    }

    template<typename T, typename... Args>
    static QString createMessage(QString& message, T value, Args... args)
    {
        std::cout << __PRETTY_FUNCTION__ << std::endl;
        // Fills the lowest remaining placeholder with this value, then recurses on the rest; the
        // overload without values ends the recursion.
        message = Kt7Util::MessageFormat::arg(message, value);
        return createMessage(message, args...);
    }

    template<typename... Args>
    void getError(KT7ErrorInfo* info, int number, const char* moduleId, Args... args) const
    {
        // Empty when no table is set, so the record then carries an empty text.
        QString text = getMsg(number);
        createMessage(text, args...);
        createError(info, number, text, moduleId);
    }

private:
    // Both stay null until setMsgTable is called; getMsg then answers with an empty text.
    const MsgTable* m_rows = nullptr;
    const int* m_count = nullptr;
};

#endif // ERRORMESSAGETABLEBASE_H
