#ifndef UPDATERESULTFILE_H
#define UPDATERESULTFILE_H

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Kt7Util {

// The two lines the instrument program reads after an update: the script's
// first line as it stood and "1" for a run without a failed step, "0" for a
// failed one that was rolled back (or had nothing to roll back), "2" for one
// whose rollback failed.
// Written by the updater, and by the recovery of an update that was cut short;
// taken by the instrument program's start, which reports it once.
class UpdateResultFile
{
public:
    // What a start found at the result path.
    struct Taken
    {
        enum class Kind { Nothing, Read, Unreadable };
        Kind kind = Kind::Nothing;
        // The file's bytes when read.
        QByteArray content;
        // Why it could not be read or taken aside; empty when it could.
        QString why;
        // Where it was read: its own taken-aside name, or the result path
        // itself when it could not be taken aside.
        QString place;
    };

    // The longest result file read: two short lines.
    static const int kLongest = 512;
    // The longest first line a result file carries: the rest is a line feed,
    // the outcome's digit and a line feed.
    static const int kLongestFirstLine = kLongest - 3;

    // The first line as write() stores it.
    static QByteArray firstLineText(const QStringList& firstLine);

    // Replaces the file whole or leaves it as it was; a link or a folder in
    // its place is replaced, never followed. False when the path is empty or
    // the file could not be written.
    static bool write(const QString& path, const QStringList& firstLine, int outcome);

    // An outcome no start has read: a regular file, not a link, at the path,
    // other than one a start reported and could not remove. Both the updater
    // and the instrument program go by this.
    static bool holdsOutcome(const QString& path);
    // Whether a start has something to report: an outcome, anything else in
    // its place, or one a start took aside and did not report.
    static bool awaitsReport(const QString& path);
    // Takes what awaits a report aside, then reads at most kLongest bytes of
    // it, never blocking. Settle it once it is reported.
    static Taken take(const QString& path);
    // Removes what was taken; what cannot be removed is set aside under a
    // name of its own (or, left at the result path, marked as reported), so
    // that it is reported once and no later update waits for it.
    static void settle(const QString& path, const Taken& taken);
};

} // namespace Kt7Util

#endif // UPDATERESULTFILE_H
