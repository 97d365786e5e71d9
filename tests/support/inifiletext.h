#ifndef KT7TEST_INIFILETEXT_H
#define KT7TEST_INIFILETEXT_H

#include <QByteArray>
#include <QMap>
#include <QString>

namespace KT7Test {

// Writes a fixture file, creating the folders it lies in.
bool writeTextFile(const QString& path, const QByteArray& content);
// The whole file; empty when it is missing or cannot be read.
QByteArray readTextFile(const QString& path);
// The text of every settings and configuration file (*.ini, *.cfg) below a
// folder, hidden ones too, by path. Nothing else is read: a sysroot holds
// device stand-ins that a read would wait on.
QMap<QString, QByteArray> configurationFiles(const QString& folder);

// The text of an INI key as it stands on disk ("Group/key", or "key" for the
// section General); null when the file or the key is missing. Read without
// QSettings, whose in-process cache can show a value that never reached the disk.
QByteArray iniValueOnDisk(const QString& path, const QString& key);

// What is wrong with a settings file after a save of changes ("Group/key" to
// the value on disk, null where the key goes) over the text before: when the
// save was reported, every key of before and every change must stand on disk
// whole; when it failed, the file must be before to the byte. Empty when
// nothing is wrong.
QString settingsSaveMismatch(const QString& path, const QByteArray& before,
                             const QMap<QString, QByteArray>& changes, bool saved);

} // namespace KT7Test

#endif // KT7TEST_INIFILETEXT_H
