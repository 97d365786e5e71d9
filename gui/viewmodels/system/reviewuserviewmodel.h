#ifndef REVIEWUSERVIEWMODEL_H
#define REVIEWUSERVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class ReviewUserViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit ReviewUserViewModel(QObject* parent = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();
    void openEditUser(QString userId, QString userRole, QString userPass, bool editMode);
};

#endif // REVIEWUSERVIEWMODEL_H
