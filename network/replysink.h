#ifndef REPLYSINK_H
#define REPLYSINK_H

#include <QByteArray>
#include <QtGlobal>

namespace KT7Connectivity {

// Where the body of a host reply goes while it arrives. Used only on the
// thread that runs the request; ends with finish() once the whole body has
// arrived, or is destroyed without it when the request fails.
class ReplySink
{
public:
    virtual ~ReplySink() = default;

    // The next piece of the body.
    virtual void write(const char* data, qint64 size) = 0;
    // What the request's received signal carries.
    virtual QByteArray finish() = 0;
};

} // namespace KT7Connectivity

#endif // REPLYSINK_H
