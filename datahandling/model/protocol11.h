/*
 * Records the product and lot read from a cassette code on top of the common code-text header.
 */
#ifndef DATAHANDLING_PROTOCOL11_H
#define DATAHANDLING_PROTOCOL11_H

#include <QString>

#include "datahandling/model/protocolbase.h"

// Product and lot read from a cassette code.
class Protocol11 : public ProtocolBase
{
public:
    // Copies only the header fields through the base class, so the product and lot set here stay
    // as they are.
    void setProtocolInfo(const ProtocolBase& other) { ProtocolBase::setProtocolInfo(other); }

    QString productId() const { return m_productId; }
    void setProductId(const QString& value) { m_productId = value; }
    QString lotId() const { return m_lotId; }
    void setLotId(const QString& value) { m_lotId = value; }

private:
    QString m_productId;
    QString m_lotId;
};

#endif // DATAHANDLING_PROTOCOL11_H
