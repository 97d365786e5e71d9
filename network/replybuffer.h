#ifndef REPLYBUFFER_H
#define REPLYBUFFER_H

#include "network/replysink.h"

namespace KT7Connectivity {

// Keeps a reply's body in memory: for the host's small answers.
class ReplyBuffer : public ReplySink
{
public:
    void write(const char* data, qint64 size) override;
    QByteArray finish() override;

private:
    QByteArray m_body;
};

} // namespace KT7Connectivity

#endif // REPLYBUFFER_H
