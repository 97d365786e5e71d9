/*
 * Exposes a result row to Qt's property system. Six Q_PROPERTY entries each pair a getter with a
 * setter and a change signal, so bound views learn of a change through that signal. Setting a
 * property to the value it already has need not notify.
 */
#ifndef RESULT_H
#define RESULT_H

#include <QDateTime>
#include <QObject>
#include <QString>

// One row of the result lists on the screens.
class Result : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ getName WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QDateTime date READ getDate WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString patientId READ getPatientId WRITE setPatientId NOTIFY patientIdChanged)
    Q_PROPERTY(QString resultText READ getResultText WRITE setResultText NOTIFY resultTextChanged)
    Q_PROPERTY(int runNumber READ getRunNumber WRITE setRunNumber NOTIFY runNumberChanged)
    Q_PROPERTY(bool selected READ getSelected WRITE setSelected NOTIFY selectedChanged)

public:
    // There is no default parent: callers must pass one, and a non-null QObject parent then owns
    // and deletes the row.
    Result(int runNumber, QString name, QDateTime date, QString patientId, bool selected, QObject* parent);
    Result(int runNumber, QString name, QDateTime date, QString patientId, QString resultText, bool selected,
           QObject* parent);

    QString getName() const;
    QDateTime getDate() const;
    QString getPatientId() const;
    QString getResultText() const;
    int getRunNumber() const;
    bool getSelected() const;

    void setName(const QString& name);
    void setDate(const QDateTime& date);
    void setPatientId(const QString& patientId);
    void setRunNumber(int runNumber);
    void setSelected(const bool& selected);

signals:
    void nameChanged(QString name);
    void dateChanged(QDateTime date);
    void patientIdChanged(QString patientId);
    void selectedChanged(bool selected);
    void runNumberChanged(int runNumber);
    void resultTextChanged(QString resultText);

public slots:
    // Unlike the other setters it is a slot, so a signal carrying a QString can update the text by
    // a direct connection.
    void setResultText(QString resultText);

private:
    QString m_name;
    QDateTime m_date;
    QString m_patientId;
    bool m_selected;
    int m_runNumber;
    QString m_resultText;
};

#endif // RESULT_H
