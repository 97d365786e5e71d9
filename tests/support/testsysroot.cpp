#include "tests/support/testsysroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace KT7Test {

TestSysroot::TestSysroot()
    : m_previous(qgetenv("KT7_SYSROOT"))
    , m_hadPrevious(qEnvironmentVariableIsSet("KT7_SYSROOT"))
{
    if (m_dir.isValid())
        qputenv("KT7_SYSROOT", QFile::encodeName(m_dir.path()));
}

TestSysroot::~TestSysroot()
{
    if (m_hadPrevious)
        qputenv("KT7_SYSROOT", m_previous);
    else
        qunsetenv("KT7_SYSROOT");
}

bool TestSysroot::isValid() const
{
    return m_dir.isValid();
}

QString TestSysroot::root() const
{
    return m_dir.path();
}

QString TestSysroot::path(const QString& systemPath) const
{
    return QDir::cleanPath(m_dir.path() + QLatin1Char('/') + systemPath);
}

bool TestSysroot::writeFile(const QString& systemPath, const QByteArray& content) const
{
    const QString target = path(systemPath);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QFile file(target);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray TestSysroot::readFile(const QString& systemPath) const
{
    QFile file(path(systemPath));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool TestSysroot::exists(const QString& systemPath) const
{
    return QFileInfo::exists(path(systemPath));
}

bool TestSysroot::mkpath(const QString& systemPath) const
{
    return QDir().mkpath(path(systemPath));
}

} // namespace KT7Test
