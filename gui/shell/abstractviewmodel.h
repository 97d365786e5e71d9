#ifndef ABSTRACTVIEWMODEL_H
#define ABSTRACTVIEWMODEL_H

#include <QObject>

class ContextBase;

// The base of every screen viewmodel. Entering a screen's chart state runs
// init, leaving it runs deinit.
class AbstractViewModel : public QObject
{
public:
    explicit AbstractViewModel(QObject* parent);

    // Stores the context, then prepares the screen from it.
    virtual void init(ContextBase* context);
    // Releases what doInit set up.
    virtual void deinit() = 0;
    virtual void doInit() = 0;

protected:
    ContextBase* m_context = nullptr;
};

#endif // ABSTRACTVIEWMODEL_H
