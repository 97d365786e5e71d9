/*
 * Looks rows up in two arrays given at construction: texts by notification number, and error
 * mappings by module, error number and mode. A null array counts as empty whatever count is
 * passed. Texts are translated in the caller's context.
 */
#include "common/notificationtablebase.h"

#include <QCoreApplication>

NotificationTableBase::NotificationTableBase(const NotificationTxt* texts, int textCount,
                                             const Error2Notification* mappings,
                                             int mappingCount)
    : m_texts(texts)
    , m_textCount(texts ? textCount : 0)
    , m_mappings(mappings)
    , m_mappingCount(mappings ? mappingCount : 0)
{
}

void NotificationTableBase::getMsg(Global::NotificationType& type, int number, QString& header,
                                   QString& text, const char* context) const
{
    for (int i = 0; i < m_textCount; ++i) {
        const NotificationTxt& row = m_texts[i];
        if (row.number == number) {
            header = QCoreApplication::translate(context, row.header);
            text = QCoreApplication::translate(context, row.text);
            type = static_cast<Global::NotificationType>(row.type);
            return;
        }
    }
    // An unknown number falls back to the first row's type and text with an empty header; with no
    // rows, the outputs stay as the caller passed them.
    if (m_textCount <= 0)
        return;
    type = static_cast<Global::NotificationType>(m_texts[0].type);
    header.clear();
    text = QCoreApplication::translate(context, m_texts[0].text);
}

int NotificationTableBase::getMsgNo(const QString& moduleId, int errorNumber,
                                    Global::TreatMode mode, int defaultNumber) const
{
    int result = defaultNumber;
    for (int i = 0; i < m_mappingCount; ++i) {
        const Error2Notification& row = m_mappings[i];
        if (row.errorNumber != errorNumber)
            continue;
        // A row with an exact mode returns at once, while a mode-0 row is only remembered, the
        // last one winning. Rows (100, mode 0) and (200, mode 2) give 200 for mode 2 and 100 for
        // mode 1.
        if (row.mode != 0 && row.mode != mode)
            continue;
        if (moduleId != QLatin1String(row.moduleId))
            continue;
        if (row.mode != 0)
            return row.notificationNumber;
        result = row.notificationNumber;
    }
    return result;
}
