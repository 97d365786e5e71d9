#ifndef DATAHANDLING_PROTOCOLBASE_H
#define DATAHANDLING_PROTOCOLBASE_H

#include <QString>

// Header of a code text: protocol number and version, checksum, storage
// location and the whole text it was read from.
class ProtocolBase
{
public:
    ProtocolBase() = default;
    ProtocolBase(const ProtocolBase&) = default;
    ProtocolBase& operator=(const ProtocolBase&) = default;
    virtual ~ProtocolBase() = default;

    // Resets the header only; derived records keep their own members.
    virtual void reset();

    void setProtocolInfo(const ProtocolBase& other);

    int number() const { return m_number; }
    void setNumber(int value) { m_number = value; }
    int version() const { return m_version; }
    void setVersion(int value) { m_version = value; }
    long long checksum() const { return m_checksum; }
    void setChecksum(long long value) { m_checksum = value; }
    // -2: not read.
    int storageLocation() const { return m_storageLocation; }
    void setStorageLocation(int value) { m_storageLocation = value; }
    QString text() const { return m_text; }
    void setText(const QString& value) { m_text = value; }

private:
    int m_number = -1;
    int m_version = -1;
    long long m_checksum = 0;
    int m_storageLocation = -2;
    QString m_text;
};

#endif // DATAHANDLING_PROTOCOLBASE_H
