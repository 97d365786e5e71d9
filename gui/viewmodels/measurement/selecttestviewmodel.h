/*
 * Declares the test-selection view model. It gives the screen a searchable method proxy and a
 * sorted product-id list, the flags and ids that tell it whether a test is chosen on start, and
 * the signals it leaves by.
 */
#ifndef SELECTTESTVIEWMODEL_H
#define SELECTTESTVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringListModel>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/testsearchmodel.h"

class DataBaseMethod;

// The choice of product, then lot, of the installed tests for a measurement.
// A method just read from a card is chosen as soon as the screen opens.
class SelectTestViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(TestSearchModel* methodList READ getMethodList CONSTANT)
    Q_PROPERTY(QStringListModel* onlyTestList READ getOnlyTestList CONSTANT)
    Q_PROPERTY(bool showSelectedTest READ getShowSelectedTest WRITE setShowSelectedTest NOTIFY showSelectedTestChanged)
    Q_PROPERTY(bool selectTestOnStart READ selectTestOnStartActive CONSTANT)
    Q_PROPERTY(QString curProductId READ getCurProductId CONSTANT)
    Q_PROPERTY(QString curLotId READ getCurLotId CONSTANT)
public:
    explicit SelectTestViewModel(QObject* parent = nullptr);
    ~SelectTestViewModel() override;

    // The proxy is a member, so its address never changes and the property can be CONSTANT.
    TestSearchModel* getMethodList() { return &m_methodList; }
    QStringListModel* getOnlyTestList() const { return m_onlyTestList; }
    bool getShowSelectedTest() const { return m_showSelectedTest; }
    bool selectTestOnStartActive() const { return m_selectTestOnStart; }
    QString getCurProductId() const { return m_curProductId; }
    QString getCurLotId() const { return m_curLotId; }

    // Stores the ids and sets selectTestOnStart; prepareSelectionMode and deinit clear all three
    // again.
    void setCurrentMethodOnStart(const QString& productId, const QString& lotId);
    void prepareSelectionMode();

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void next();
    void loadTest();
    void showSelectedTestChanged(bool showSelectedTest);
    // Connected in the constructor to onSelectCurrentMethod, so emitting it starts the lookup.
    void selectCurrentMethod(QString productId, QString lotId);
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);

private slots:
    void setShowSelectedTest(bool showSelectedTest);
    void onSelectCurrentMethod(const QString& productId, const QString& lotId);

private:
    DataBaseMethod* database() const;
    void selectNextStep();
    // A notification of the table, logged, then shown.
    void notify(int number);

    // The distinct product ids in the order the database returns them; m_onlyTestList holds a
    // sorted copy.
    QStringList m_productIds;
    MethodListModel m_methodModel;
    TestSearchModel m_methodList;
    // Owned by this object and deleted in the destructor.
    QStringListModel* m_onlyTestList;
    bool m_showSelectedTest = false;
    bool m_selectTestOnStart = false;
    QString m_curProductId;
    QString m_curLotId;
};

#endif // SELECTTESTVIEWMODEL_H
