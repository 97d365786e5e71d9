#ifndef LANGUAGEVIEWMODEL_H
#define LANGUAGEVIEWMODEL_H

#include <QObject>
#include <QString>

#include "gui/shell/abstractviewmodel.h"

class LanguageTranslation;

// Stand-in with the signals, setters and getters the screen controller uses;
// it records the calls it receives (see standinrecord.h) and does no screen work.
class LanguageViewModel : public AbstractViewModel
{
    Q_OBJECT
public:
    explicit LanguageViewModel(QObject* parent = nullptr, LanguageTranslation* translation = nullptr);

    void deinit() override;
    void doInit() override;

signals:
    void back();
    void home();

private:
    LanguageTranslation* m_translation;
};

#endif // LANGUAGEVIEWMODEL_H
