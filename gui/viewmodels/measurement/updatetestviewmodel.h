/*
 * Declares the view model for listing, searching and deleting installed tests, along with the
 * keyboard locale it exposes to the screen.
 */
#ifndef UPDATETESTVIEWMODEL_H
#define UPDATETESTVIEWMODEL_H

#include <QObject>
#include <QString>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"
#include "gui/viewmodels/measurement/methodlistmodel.h"
#include "gui/viewmodels/measurement/methodlistsearchmodel.h"

class DataBaseMethod;

// The installed tests with a search, and the deletion of the selected ones.
class UpdateTestViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(MethodListSearchModel* methodList READ getMethodList CONSTANT)
    Q_PROPERTY(QString keyboardLocale READ getKeyboardLocale NOTIFY keyboardLocaleChanged)
public:
    explicit UpdateTestViewModel(QObject* parent = nullptr);

    // The proxy is a member, so the pointer never changes.
    MethodListSearchModel* getMethodList() { return &m_methodList; }
    QString getKeyboardLocale() const { return m_keyboardLocale; }

    // Deletes the tests selected in the visible list, then reloads it.
    Q_INVOKABLE void deleteSelected();

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void next();
    void showNotification(Global::NotificationType type, int id, QString header, QString description, QString information);
    void keyboardLocaleChanged(QString keyboardLocale);

private:
    DataBaseMethod* database() const;
    void loadMethods();

    // Source of m_methodList, joined in the constructor.
    MethodListModel m_methodModel;
    MethodListSearchModel m_methodList;
    // Set from the GUI settings on each doInit.
    QString m_keyboardLocale;
};

#endif // UPDATETESTVIEWMODEL_H
