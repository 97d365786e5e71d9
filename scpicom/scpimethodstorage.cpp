/*
 * Connects the SCPI method commands to the method database, which it reaches through the
 * dispatcher's context services. Load and delete take the lot and product ids from colon-separated
 * text. Save writes the dispatcher's active method, using flags from the system settings. A
 * failure either records an execution error, or copies the database's last error into the
 * dispatcher's record and raises a notice.
 */
#include "scpicom/scpimethodstorage.h"

#include <QStringList>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/servicecollectionbase.h"
#include "common/settings_system.h"
#include "datahandling/database/databasemethod.h"
#include "scpicom/scpicom.h"
#include "scpicom/scpierrornotice.h"

namespace {

// Indices into the fields of "name:lot id:product id"; field 0, the name, is never read.
constexpr int kLotField = 1;
constexpr int kProductField = 2;

// Lot id and product id of "name:lot id:product id"; false for fewer fields.
bool lotAndProduct(const QString& text, QString& lotId, QString& productId)
{
    // KeepEmptyParts keeps the positions fixed, so "m::P7" gives an empty lot id at field 1 and
    // "P7" at field 2.
    const QStringList fields = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    // Needs at least three fields, so "m:L1" fails; any fields after the product id are ignored.
    if (fields.size() <= kProductField)
        return false;
    lotId = fields.at(kLotField);
    productId = fields.at(kProductField);
    return true;
}

} // namespace

ScpiMethodStorage::ScpiMethodStorage(ScpiCom& scpi)
    : m_scpi(scpi)
{
}

bool ScpiMethodStorage::loadMethodFromDb(const QString& text)
{
    DataBaseMethod* methods = database();
    if (!methods)
        return executionFailed("loadMethodFromDb", text);
    QString lotId;
    QString productId;
    // A malformed name both records ExecutionFailed and raises an ERRORTYPE notice, while a
    // missing database only records the error.
    if (!lotAndProduct(text, lotId, productId)) {
        executionFailed("loadMethodFromDb", text);
        ScpiErrorNotice::raise(m_scpi, Global::ERRORTYPE);
        return false;
    }

    Method& method = *m_scpi.activeMethod();
    const bool loaded = methods->methodFromDb(lotId, productId, method);
    // The expiry check runs even after a failed load, so one call can raise both the database
    // error and the expiry notice.
    if (!loaded)
        raiseDatabaseError(*methods);
    if (!method.methodInfo().isExpiryDateValid()) {
        m_scpi.errorTable().error(m_scpi.errorRecord(), ScpiComErrorMsgTable::ExpiryDateOutOfDate,
                                  method.methodInfo().expiryDate());
        ScpiErrorNotice::raise(m_scpi, Global::ATTENTION);
    }
    return loaded;
}

bool ScpiMethodStorage::saveMethodToDb(const QString& text)
{
    DataBaseMethod* methods = database();
    if (!methods)
        return executionFailed("saveMethodToDb", text);
    // With no settings or no system settings, both flags are false: nothing is replaced and no
    // lower lots are deleted.
    const SettingsSystem* system = services()->settings() ? services()->settings()->settingsSystem() : nullptr;
    const bool replace = system && system->getReplaceMethod();
    const bool deleteLowerLots = system && system->getDeleteWithLowerLotNumber();
    if (methods->methodToDb(*m_scpi.activeMethod(), replace, deleteLowerLots))
        return true;
    raiseDatabaseError(*methods);
    return false;
}

bool ScpiMethodStorage::deleteMethodFromDb(const QString& text)
{
    DataBaseMethod* methods = database();
    QString lotId;
    QString productId;
    // Short-circuits in order, so a missing database, a bad name or a failed delete all just
    // return false.
    return methods && lotAndProduct(text, lotId, productId) && methods->deleteMethodFromDb(lotId, productId);
}

ServiceCollectionBase* ScpiMethodStorage::services() const
{
    return m_scpi.context() ? m_scpi.context()->services() : nullptr;
}

DataBaseMethod* ScpiMethodStorage::database() const
{
    return services() ? services()->databaseMethod() : nullptr;
}

bool ScpiMethodStorage::executionFailed(const char* operation, const QString& text)
{
    m_scpi.errorTable().error(m_scpi.errorRecord(), ScpiComErrorMsgTable::ExecutionFailed, operation, text);
    return false;
}

void ScpiMethodStorage::raiseDatabaseError(const DataBaseMethod& database)
{
    *m_scpi.errorRecord() = *database.lastError();
    ScpiErrorNotice::raise(m_scpi, Global::ERRORTYPE);
}
