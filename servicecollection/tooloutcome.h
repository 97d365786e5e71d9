#ifndef SERVICES_TOOLOUTCOME_H
#define SERVICES_TOOLOUTCOME_H

#include <QProcess>
#include <QString>

namespace Services {

// How a tool run in the background ended.
class ToolOutcome
{
public:
    // Empty when the tool succeeded; otherwise its exit status and code and
    // what is left unread of its output.
    static QString describe(QProcess& process);
};

} // namespace Services

#endif // SERVICES_TOOLOUTCOME_H
