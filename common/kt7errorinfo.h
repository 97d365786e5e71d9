#ifndef KT7ERRORINFO_H
#define KT7ERRORINFO_H

#include <QMetaType>
#include <QString>

#include "common/ikt7errorinfo.h"

// The error record every component fills on failure. Module id, number and
// text are set only on construction or by copying a whole record.
class KT7ErrorInfo : public IKT7ErrorInfo
{
public:
    KT7ErrorInfo();
    // Writes the new error once to the critical log.
    KT7ErrorInfo(const QString& moduleId, int number, const QString& text);
    KT7ErrorInfo(const KT7ErrorInfo&) = default;
    KT7ErrorInfo& operator=(const KT7ErrorInfo&) = default;
    ~KT7ErrorInfo() override = default;

    QString moduleId() const override;
    int number() const override;
    QString text() const override;
    QString errorMessage() const override;
    Global::TreatMode mode() const override;
    void setMode(Global::TreatMode mode) override;
    Global::ErrorSeverity severity() const override;
    void setSeverity(Global::ErrorSeverity severity) override;
    QString user() const override;
    void setUser(const QString& user) override;

private:
    QString m_moduleId;
    int m_number = -1;
    QString m_text;
    Global::TreatMode m_mode = Global::undefinded;
    Global::ErrorSeverity m_severity = Global::SeverityError;
    QString m_user;
};

Q_DECLARE_METATYPE(KT7ErrorInfo)

#endif // KT7ERRORINFO_H
