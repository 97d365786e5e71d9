#ifndef LANGUAGEVIEWMODEL_H
#define LANGUAGEVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QStringListModel>

#include "common/global.h"
#include "gui/shell/abstractviewmodel.h"

class LanguageTranslation;

// The language screen: lists the installed translations and switches the
// interface to the one the operator touches, once the settings took it;
// otherwise the stored language stays and a notice says so.
class LanguageViewModel : public AbstractViewModel
{
    Q_OBJECT
    Q_PROPERTY(QStringListModel* languageList READ getLanguageList CONSTANT)
public:
    explicit LanguageViewModel(QObject* parent = nullptr, LanguageTranslation* translation = nullptr);

    // Null until the screen was first entered.
    QStringListModel* getLanguageList() const { return m_languageList; }

    void doInit() override;
    void deinit() override;

public slots:
    void setLanguage(QString language);

signals:
    void back();
    void home();
    void showNotification(Global::NotificationType type, int id, QString header, QString description,
                          QString information);

private:
    LanguageTranslation* m_translation;
    QStringListModel* m_languageList = nullptr;
};

#endif // LANGUAGEVIEWMODEL_H
