#ifndef INSTRUMENTRUNNUMBER_H
#define INSTRUMENTRUNNUMBER_H

#include <QObject>
#include <QString>

// The run counter that survives restarts: the key "RunNumber" of the
// run-number file holds the last number given out. Only the path is kept
// (shared by every instance); each call reads the file anew.
// The file and its key come with the installation; the program never creates them.
class InstrumentRunnumber : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int runnumber READ runnumber)
    // Reading this property takes the next number, like nextRunnumber().
    Q_PROPERTY(int nextRunnumber READ nextRunnumber)

public:
    explicit InstrumentRunnumber(QObject* parent = nullptr);

    // An empty path keeps the current one. Always true.
    bool init(const QString& filePath);
    static QString filePath();

    // The stored number, or -1 when the key is missing or not an integer.
    int runnumber() const;
    // Only an existing key is overwritten; false when it is missing or the
    // value did not reach the disk.
    bool setRunnumber(int value);
    // Stores the stored number plus one and gives it out; -1 when it could not
    // be stored, so that no number is ever given to two runs.
    int nextRunnumber();
    // Writes the key into a file that lacks it.
    bool create(int value);

private:
    static QString _settingsFile;
    static const QString _keyRunnumber;
};

#endif // INSTRUMENTRUNNUMBER_H
