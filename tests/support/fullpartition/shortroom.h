#ifndef KT7TEST_SHORTROOM_H
#define KT7TEST_SHORTROOM_H

#include <QByteArray>
#include <QString>

#include <memory>

namespace KT7Test {

class FullPartition;

// A settings save with little room: either the folder of the settings file or
// the process's temporary folder stands on a partition with only a few pages
// left. A save needs room only where its file lives: with the settings folder
// short it lands whole or fails with the file as it was, with the temporary
// folder short it lands.
class ShortRoom
{
public:
    // The rows: a one-page and a multi-page settings file, one whose last
    // line ("Group/key002", far longer than a page) a short write cuts inside,
    // and one whose first page ends at a line end of the saved file (column
    // "before"; the saves change "Group/key000" to a value 9 bytes longer,
    // add "Group/added=1" or remove "Group/key001"),
    // the settings folder or the temporary folder short ("temporaryShort"),
    // with 0, 1, 2, … free pages up to the file's pages plus two, and a row
    // with room to spare ("room", bytes; "lands", true where the save must
    // land).
    static void addRows();

    // While it lives, the temporary folder is one of its own below base, and
    // the settings folder or that one has only room bytes left.
    ShortRoom(const QString& settingsFolder, const QString& base, bool temporaryShort, qint64 room);
    ~ShortRoom();
    ShortRoom(const ShortRoom&) = delete;
    ShortRoom& operator=(const ShortRoom&) = delete;

    bool isValid() const;

private:
    QByteArray m_temporaryFolder;
    bool m_temporaryFolderWasSet;
    bool m_valid;
    std::unique_ptr<FullPartition> m_full;
};

} // namespace KT7Test

#endif // KT7TEST_SHORTROOM_H
