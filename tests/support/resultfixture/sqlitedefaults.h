#ifndef KT7TEST_SQLITEDEFAULTS_H
#define KT7TEST_SQLITEDEFAULTS_H

namespace KT7Test {

// While it lives, every new SQLite connection of the process starts with
// secure deletion off, as in SQLite's own default build. The system's
// library turns it on by default, which would hide a connection that never
// asks for it.
class PlainSqliteDefaults
{
public:
    PlainSqliteDefaults();
    ~PlainSqliteDefaults();
    PlainSqliteDefaults(const PlainSqliteDefaults&) = delete;
    PlainSqliteDefaults& operator=(const PlainSqliteDefaults&) = delete;

    bool isValid() const;

private:
    bool m_valid;
};

} // namespace KT7Test

#endif // KT7TEST_SQLITEDEFAULTS_H
