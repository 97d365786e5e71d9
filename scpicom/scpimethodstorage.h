#ifndef SCPICOM_SCPIMETHODSTORAGE_H
#define SCPICOM_SCPIMETHODSTORAGE_H

#include <QString>

class DataBaseMethod;
class ScpiCom;
class ServiceCollectionBase;

// Loads the active method of a dispatcher from the method database, stores
// it there and deletes stored methods. Methods are named as one entry of the
// method list, "name:lot id:product id"; the name is not used.
class ScpiMethodStorage
{
public:
    explicit ScpiMethodStorage(ScpiCom& scpi);

    // Expects the active method already reset. An expired method loads and
    // raises a notice.
    bool loadMethodFromDb(const QString& text);
    // Replaces a stored method or deletes lower lot versions as the system
    // settings say.
    bool saveMethodToDb(const QString& text);
    // Leaves the dispatcher's error record alone; the database keeps its own.
    bool deleteMethodFromDb(const QString& text);

private:
    ServiceCollectionBase* services() const;
    DataBaseMethod* database() const;
    bool executionFailed(const char* operation, const QString& text);
    // Copies the database's last error into the dispatcher's record and raises it.
    void raiseDatabaseError(const DataBaseMethod& database);

    ScpiCom& m_scpi;
};

#endif // SCPICOM_SCPIMETHODSTORAGE_H
