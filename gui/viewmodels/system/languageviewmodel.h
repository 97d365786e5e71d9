#ifndef LANGUAGEVIEWMODEL_H
#define LANGUAGEVIEWMODEL_H

#include <QObject>
#include <QString>
#include <QStringListModel>

#include "gui/shell/abstractviewmodel.h"

class LanguageTranslation;

// The language screen: lists the installed translations and switches the
// interface to the one the operator touches.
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

private:
    LanguageTranslation* m_translation;
    QStringListModel* m_languageList = nullptr;
};

#endif // LANGUAGEVIEWMODEL_H
