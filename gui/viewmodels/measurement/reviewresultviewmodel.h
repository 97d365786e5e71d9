#ifndef REVIEWRESULTVIEWMODEL_H
#define REVIEWRESULTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QVector>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/measurement/resultlistmodel.h"
#include "gui/viewmodels/measurement/resultlistsearchmodel.h"

class DataBaseResult;

// The stored results, newest first: all of them, or those still queued for
// the host; opens one, prints or saves the selection, deletes it or takes it
// out of the queue.
class ReviewResultViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(ResultListSearchModel* resultList READ getResultList CONSTANT)
    Q_PROPERTY(QString dateFormat READ getDateFormat NOTIFY dateFormatChanged)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
public:
    explicit ReviewResultViewModel(QObject* parent = nullptr);

    ResultListSearchModel* getResultList() { return &m_resultList; }
    QString getDateFormat() const { return m_dateFormat; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }

    void setUnsentResult(bool unsentResult);

    Q_INVOKABLE void saveSelected();
    Q_INVOKABLE void deleteSelected();
    Q_INVOKABLE void printSelected();
    Q_INVOKABLE void deleteUnsentSelected();

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void openResultDetail(int runNo);
    void openConnectStatus(int expType, QVector<int> listRunNo);
    void openBatchPrinting(QVector<int> listRunNo);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void dateFormatChanged(QString dateFormat);
    void keyboardLocaleChanged(QString keyboardLocale);

private:
    DataBaseResult* database() const;
    void load(bool unsentOnly);
    QVector<int> selectedRunNumbers() const;
    // Runs change on every selected result, then 3005 or 2026 and a reload.
    template<typename Change>
    void changeSelected(Change change, bool unsentOnly);

    ResultListModel m_resultModel;
    ResultListSearchModel m_resultList;
    bool m_unsentResult = false;
    QString m_dateFormat;
    QString m_keyboardLocale;
};

#endif // REVIEWRESULTVIEWMODEL_H
