/*
 * Wraps an i2c-dev node behind a replaceable I2cDevice layer. openDevice binds one descriptor and
 * path, checkCabability and info read the adapter's capability mask, the get methods read
 * registers through combined write-then-read transfers, and setValue selects the slave address and
 * then does a plain two-byte write. Each bus method takes the object's mutex and then calls the
 * private helpers, which assume it is held. Every failure is recorded into m_lastError through the
 * HardwareError table with errno's text and the device path, and the method returns false. The
 * descriptor stays -1 until openDevice succeeds and returns to -1 on closeDevice or destruction.
 */
#include "hardware/i2c_communication.h"

#include <cerrno>
#include <cstring>

#include <QDebug>
#include <QFile>
#include <QMutexLocker>
#include <QStringList>

#include <linux/i2c.h>

#include "common/systempath.h"
#include "hardware/linuxi2cdevice.h"

namespace Hardware {

namespace {

// One row of the capability report: a bit position in the I2C_FUNCS mask and the text written when
// that bit is set.
struct FunctionName {
    unsigned int bit;
    const char* text;
};

// Order and texts as the service tools expect them.
const FunctionName functionNames[] = {
    {0, "I2C"},
    {16, ", SMBus Quick Command"},
    {18, ", SMBus Write Byte"},
    {17, ", SMBus Receive Byte"},
    {20, ", SMBus Write Byte"},
    {19, ", SMBus Read Byte"},
    {22, ", SMBus Write Word"},
    {21, ", SMBus Read Word"},
    {23, ", SMBus Process Call"},
    {25, ", SMBus Block Write"},
    {24, ", SMBus Block Read"},
    {15, ", SMBus Block Process Call"},
    {3, ", SMBus PEC"},
    {27, ", I2C Block Write"},
};

} // namespace

// Delegates to the main constructor with a LinuxI2cDevice as the device layer.
I2C_Communication::I2C_Communication()
    : I2C_Communication(std::make_shared<LinuxI2cDevice>())
{
}

// A null device falls back to LinuxI2cDevice, so m_device is never null. m_lastError starts as
// NoError tagged with the module id, and m_lifetime is a one-byte allocation owned only here, so
// weak references from lifetime() expire when it is released.
I2C_Communication::I2C_Communication(std::shared_ptr<I2cDevice> device)
    : m_lastError(QString::fromLatin1(HardwareInfo::ModuleId()), HardwareError::NoError, QString())
    , m_device(device ? std::move(device) : std::make_shared<LinuxI2cDevice>())
    , m_lifetime(std::make_shared<char>(0))
{
    qDebug() << __FILE__ << __LINE__ << "I2C_Communication";
}

I2C_Communication::~I2C_Communication()
{
    // Releases the descriptor under the mutex; nothing happens when no device is open.
    closeDevice();
}

std::weak_ptr<const void> I2C_Communication::lifetime() const
{
    // A weak reference to m_lifetime, which expires when the destructor releases that pointer.
    return m_lifetime;
}

QString I2C_Communication::defaultDevicePath()
{
    return QStringLiteral("/dev/i2c-0");
}

bool I2C_Communication::openDevice(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    // Opening the same path again returns true without reopening. A different path while one is
    // open is refused with both paths in the error, so the open descriptor is never silently
    // replaced.
    if (m_descriptor >= 0) {
        if (m_devicePath == path)
            return true;
        m_errorTable.error(&m_lastError, HardwareError::DescriptorAlreadyOpen, m_descriptor,
                           m_devicePath, path);
        return false;
    }

    // The stored path is the unresolved one, so the comparison above uses the caller's spelling;
    // only the open call sees the path resolved against the system root.
    const int descriptor = m_device->open(QFile::encodeName(Kt7Util::SystemPath::resolve(path)));
    // errno is saved right after the call, before logging or error formatting can overwrite it.
    const int error = errno;
    if (descriptor < 0) {
        m_errorTable.error(&m_lastError, HardwareError::OpenDeviceFailed, error,
                           std::strerror(error), path);
        return false;
    }
    m_descriptor = descriptor;
    m_devicePath = path;
    qDebug() << __FILE__ << __LINE__ << "openDevice" << m_devicePath
             << "opened with file descriptor " << m_descriptor;
    return true;
}

void I2C_Communication::closeDevice()
{
    QMutexLocker lock(&m_mutex);
    // A second close returns early because the descriptor was reset to -1.
    if (m_descriptor < 0)
        return;
    m_device->close(m_descriptor);
    m_descriptor = -1;
}

bool I2C_Communication::queryFunctions(unsigned long& mask)
{
    // Zeroed first, so a failed call that leaves the mask untouched reports 0 in the error.
    mask = 0;
    if (m_device->functions(m_descriptor, &mask) >= 0)
        return true;
    const int error = errno;
    m_errorTable.error(&m_lastError, HardwareError::GetFuncsFailed, error, std::strerror(error),
                       m_devicePath, static_cast<unsigned int>(mask));
    return false;
}

bool I2C_Communication::checkCabability()
{
    QMutexLocker lock(&m_mutex);
    unsigned long mask = 0;
    if (!queryFunctions(mask))
        return false;
    // I2C_FUNC_I2C is the adapter's support for plain I2C messages, which the combined I2C_RDWR
    // transfer in readRegister needs; SMBus-only adapters fail here.
    if (mask & I2C_FUNC_I2C) {
        qDebug() << __FILE__ << __LINE__ << "checkCabability" << m_devicePath
                 << " check successfully capabilities " << mask;
        return true;
    }
    m_errorTable.error(&m_lastError, HardwareError::I2cFunctionNotAvailable, m_devicePath,
                       static_cast<unsigned int>(mask));
    return false;
}

bool I2C_Communication::info(QTextStream& stream)
{
    QMutexLocker lock(&m_mutex);
    unsigned long mask = 0;
    if (!queryFunctions(mask))
        return false;
    // Texts are written in table order, not bit order, for each set bit. The first text has no
    // comma, so a mask with bits 0 and 3 gives "I2C, SMBus PEC".
    for (const FunctionName& function : functionNames) {
        if (mask & (1UL << function.bit))
            stream << function.text;
    }
    return true;
}

bool I2C_Communication::setI2cAddress(unsigned short address)
{
    // I2C_SLAVE only affects plain writes; readRegister carries the address in each message and
    // does not depend on it.
    if (m_device->selectAddress(m_descriptor, address) < 0) {
        const int error = errno;
        m_errorTable.error(&m_lastError, HardwareError::SetI2cAddressFailed, error,
                           std::strerror(error), m_devicePath, address);
        return false;
    }
    qDebug() << __FILE__ << __LINE__ << "setI2cAddress" << m_devicePath << "successfully set address "
             << address;
    return true;
}

bool I2C_Communication::readRegister(const char* function, unsigned short address,
                                     unsigned char reg, unsigned char* in, unsigned short length,
                                     bool traceRequest)
{
    unsigned char out = reg;
    // Message 0 writes the register number and message 1 (I2C_M_RD) reads length bytes into in,
    // both at the same address. Sent as one transfer, they form a single bus transaction.
    i2c_msg messages[2];
    messages[0].addr = address;
    messages[0].flags = 0;
    messages[0].len = 1;
    messages[0].buf = &out;
    messages[1].addr = address;
    messages[1].flags = I2C_M_RD;
    messages[1].len = length;
    messages[1].buf = in;

    if (traceRequest) {
        qInfo() << __FILE__ << __LINE__ << function << "address" << messages[0].addr << "flags"
                << messages[0].flags << "length" << messages[0].len << "register" << unsigned(reg);
    }

    // The received bytes are logged in hex below whether or not the transfer succeeded. After a
    // failure they are whatever the buffer held, which is the callers' zeros if nothing was
    // written.
    const bool ok = m_device->transfer(m_descriptor, messages, 2) >= 0;
    if (!ok) {
        const int error = errno;
        m_errorTable.error(&m_lastError, HardwareError::ReadI2cFailed, error, std::strerror(error),
                           m_devicePath, address);
        qCritical() << __FILE__ << __LINE__ << function << "Error" << error << "register"
                    << unsigned(reg);
    }

    QStringList received;
    for (unsigned short i = 0; i < length; ++i)
        received << QStringLiteral("In[%1] %2").arg(i).arg(unsigned(in[i]), 0, 16);
    qCritical() << __FILE__ << __LINE__ << function << received.join(QLatin1Char(' '));
    return ok;
}

bool I2C_Communication::getValue(unsigned short address, unsigned char reg, unsigned char& value)
{
    QMutexLocker lock(&m_mutex);
    unsigned char in[2] = {0, 0};
    // Two bytes are read but only the first is kept; with traceRequest off, only the received
    // bytes are logged.
    if (!readRegister("getValue", address, reg, in, 2, false))
        return false;
    value = in[0];
    return true;
}

bool I2C_Communication::getValueWord(unsigned short address, unsigned char reg,
                                     unsigned char& first, unsigned char& second, bool inOrder)
{
    QMutexLocker lock(&m_mutex);
    unsigned char in[2] = {0, 0};
    if (!readRegister("getValueWord", address, reg, in, 2, true))
        return false;
    // inOrder false swaps the pair: bytes 0x12, 0x34 give first 0x34 and second 0x12.
    first = inOrder ? in[0] : in[1];
    second = inOrder ? in[1] : in[0];
    return true;
}

bool I2C_Communication::getValue3Byte(unsigned short address, unsigned char reg,
                                      unsigned char& first, unsigned char& second,
                                      unsigned char& third, bool inOrder)
{
    QMutexLocker lock(&m_mutex);
    unsigned char in[3] = {0, 0, 0};
    if (!readRegister("getValue3Byte", address, reg, in, 3, true))
        return false;
    first = inOrder ? in[0] : in[1];
    second = inOrder ? in[1] : in[0];
    // Only the first two bytes follow inOrder; the third is always in[2].
    third = in[2];
    return true;
}

bool I2C_Communication::setValue(unsigned short address, unsigned char reg, unsigned char value)
{
    QMutexLocker lock(&m_mutex);
    // Without the new address the write would reach whichever device was
    // selected before, so it is not sent.
    if (!setI2cAddress(address))
        return false;

    qInfo() << __FILE__ << __LINE__ << "setValue"
            << QStringLiteral("register %1 value %2").arg(unsigned(reg), 0, 16).arg(unsigned(value), 0, 16);

    // The register number and value go out as one two-byte write to the address selected above.
    const unsigned char out[2] = {reg, value};
    const ssize_t written = m_device->write(m_descriptor, out, sizeof(out));
    if (written < 0) {
        const int error = errno;
        m_errorTable.error(&m_lastError, HardwareError::WriteI2cFailed, error, std::strerror(error),
                           m_devicePath, address);
        qCritical() << __FILE__ << __LINE__ << "setValue" << "Error" << error;
        return false;
    }
    // A short write, for example 1 of 2 bytes, is a failure of its own and carries no errno.
    if (written < static_cast<ssize_t>(sizeof(out))) {
        m_errorTable.error(&m_lastError, HardwareError::WriteI2cIncomplete, m_devicePath, address);
        return false;
    }
    return true;
}

KT7ErrorInfo I2C_Communication::lastError() const
{
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

} // namespace Hardware
