#ifndef DATAHANDLING_PROTOCOLIPM_H
#define DATAHANDLING_PROTOCOLIPM_H

#include <QString>

#include "datahandling/model/protocolbase.h"

// An image-processing method text carried by a method card.
class ProtocolIpm : public ProtocolBase
{
public:
    void setProtocolInfo(const ProtocolBase& other) { ProtocolBase::setProtocolInfo(other); }

    QString ipmText() const { return m_ipmText; }
    void setIpmTxt(const QString& value) { m_ipmText = value; }

private:
    QString m_ipmText;
};

#endif // DATAHANDLING_PROTOCOLIPM_H
