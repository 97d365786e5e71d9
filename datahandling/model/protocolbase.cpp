/*
 * Resets a code-text header and copies one header into another.
 */
#include "datahandling/model/protocolbase.h"

void ProtocolBase::reset()
{
    *this = ProtocolBase();
}

// Copies the header fields one by one, so it also works when other is the base part of a different
// derived record.
void ProtocolBase::setProtocolInfo(const ProtocolBase& other)
{
    m_number = other.m_number;
    m_version = other.m_version;
    m_checksum = other.m_checksum;
    m_storageLocation = other.m_storageLocation;
    m_text = other.m_text;
}
