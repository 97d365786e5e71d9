#ifndef KT7TEST_PACKAGEFOLDER_H
#define KT7TEST_PACKAGEFOLDER_H

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace KT7Test {

// An unpacked update package: a temporary folder that holds the script
// "update.cfg" and whatever files the script works on.
class PackageFolder
{
public:
    PackageFolder() = default;
    // A package unpacked inside folder (which must exist), as on the instrument.
    explicit PackageFolder(const QString& folder);

    bool isValid() const;
    QString path() const;
    QString filePath(const QString& relativePath) const;

    bool writeScript(const QByteArray& text) const;
    // Creates the folders the file lies in.
    bool writeFile(const QString& relativePath, const QByteArray& content) const;
    QByteArray readFile(const QString& relativePath) const;

private:
    QTemporaryDir m_dir;
};

} // namespace KT7Test

#endif // KT7TEST_PACKAGEFOLDER_H
