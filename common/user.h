#ifndef USER_H
#define USER_H

#include <QObject>
#include <QString>

// One row of the user lists on the screens. It carries no password: the
// screens never get one, and a new password goes to the user database apart.
class User : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString userId READ getUserId WRITE setUserId NOTIFY userIdChanged)
    Q_PROPERTY(QString userRole READ getUserRole WRITE setUserRole NOTIFY userRoleChanged)
    Q_PROPERTY(bool selected READ getSelected WRITE setSelected NOTIFY selectedChanged)

public:
    User(QString userId, QString userRole, bool selected, QObject* parent);
    ~User() override;

    QString getUserId() const;
    QString getUserRole() const;
    bool getSelected() const;

    void setUserId(QString userId);
    void setUserRole(QString userRole);
    void setSelected(bool selected);

signals:
    void userIdChanged(QString userId);
    void userRoleChanged(QString userRole);
    void selectedChanged(bool selected);

private:
    QString m_userId;
    QString m_userRole;
    bool m_selected;
};

#endif // USER_H
