#ifndef KT7TEST_BLOCKEDGE_H
#define KT7TEST_BLOCKEDGE_H

#include <QString>

#include "common/settingsinifile.h"

namespace KT7Test {

// A settings file laid at the edge of a block, for a save of several keys
// that must land whole or not at all: padded with a key of its own so that a
// save of the first key's value alone ends the file exactly at the end of a
// block, while a save of all the values takes it past. room() is then the
// room a FullPartition on the file's folder leaves for the first key's save
// and not for the whole one: the least, in whole blocks, with which a save of
// the first values lands (a save takes the new file's blocks and a block for
// QSettings' lock file). Sizes and room are found by saving copies of the
// file, in folders of their own; the padding goes again with this object
// (when the file is still there).
class BlockEdge
{
public:
    using Values = Kt7Util::SettingsIniFile::Values;

    // first: the first key's value as the screen saves it; whole: every
    // value saved together, the first among them. The file may be missing.
    BlockEdge(const QString& path, const QString& padKey, const Values& first, const Values& whole);
    ~BlockEdge();
    BlockEdge(const BlockEdge&) = delete;
    BlockEdge& operator=(const BlockEdge&) = delete;

    // Padded, the first values' save ends at a block's end that the whole
    // save passes, and with room() the first values' save lands, the whole one not.
    bool isValid() const;
    // What went wrong when not valid.
    QString problem() const;
    // The room (bytes of whole blocks) a save of the first values alone lands with, the whole one not.
    qint64 room() const;

    // The size of the file after a save of values (saved in a copy); -1 when the save failed.
    static qint64 sizeAfter(const QString& path, const Values& values);
    // Whether a save of values lands in a copy of the file whose folder has only room bytes left.
    static bool landsWith(const QString& path, const Values& values, qint64 room);

private:
    bool pad(const Values& first, const Values& whole);

    QString m_path;
    QString m_padKey;
    qint64 m_room = 0;
    QString m_problem;
};

} // namespace KT7Test

#endif // KT7TEST_BLOCKEDGE_H
