/*
 * Wraps a temporary folder, named install- plus six random characters inside the given folder, and
 * reads and writes files by paths relative to it; the default constructor's folder lies in the
 * system temporary location.
 */
#include "tests/support/packagefolder.h"

#include "tests/support/inifiletext.h"

namespace KT7Test {

PackageFolder::PackageFolder(const QString& folder)
    : m_dir(folder + QStringLiteral("/install-XXXXXX"))
{
}

bool PackageFolder::isValid() const
{
    return m_dir.isValid();
}

QString PackageFolder::path() const
{
    return m_dir.path();
}

QString PackageFolder::filePath(const QString& relativePath) const
{
    return m_dir.filePath(relativePath);
}

bool PackageFolder::writeScript(const QByteArray& text) const
{
    return writeFile(QStringLiteral("update.cfg"), text);
}

bool PackageFolder::writeFile(const QString& relativePath, const QByteArray& content) const
{
    // A folder that could not be made writes nothing.
    return m_dir.isValid() && writeTextFile(filePath(relativePath), content);
}

QByteArray PackageFolder::readFile(const QString& relativePath) const
{
    return readTextFile(filePath(relativePath));
}

} // namespace KT7Test
