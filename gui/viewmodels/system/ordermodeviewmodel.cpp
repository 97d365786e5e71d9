/*
 * Maps the stored cassette-barcode setting onto a two-value mode for the order mode screen and
 * writes a changed mode back when the screen is left. doInit records the mode at entry, and deinit
 * compares against it. deinit saves both cassette checks together; on failure it restores the
 * stored mode and shows a notice. A successful change is passed to the notification handler with
 * the mode's text.
 */
#include "gui/viewmodels/system/ordermodeviewmodel.h"

#include <QDebug>

#include "common/contextbase.h"
#include "common/kt7settings.h"
#include "common/notification.h"
#include "common/notificationhandler.h"
#include "common/settingsdevice.h"
#include "gui/shell/contextaccess.h"

namespace {

const int kOrderModeChanged = 5008;

} // namespace

OrderModeViewModel::OrderModeViewModel(QObject* parent)
    : AbstractViewModel(parent)
{
}

SettingsDevice* OrderModeViewModel::settingsDevice() const
{
    // Null without a context or business logic; doInit then keeps the current mode and deinit
    // writes nothing.
    if (!m_context || !m_context->businessLogic())
        return nullptr;
    KT7Settings* settings = ContextAccess::settings(m_context);
    return settings ? settings->settingsDevice() : nullptr;
}

void OrderModeViewModel::doInit()
{
    qDebug().noquote() << "doInit - OrderModeViewModel";
    if (const SettingsDevice* device = settingsDevice())
        setMode(device->getCheckCassetteBarcode() ? WithCassetteCheck : NoCassetteCheck);
    // Taken even when no settings were read, so such a visit counts as unchanged unless the mode
    // is set later.
    m_modeAtEntry = m_mode;
}

void OrderModeViewModel::deinit()
{
    qDebug().noquote() << "deinit - OrderModeViewModel";
    SettingsDevice* device = settingsDevice();
    // Written only on a change: a visit must not switch a check back on
    // that was set apart (the orientation check alone).
    if (!device || m_mode == m_modeAtEntry)
        return;
    // Any other value set through the mode property is never written.
    if (m_mode != NoCassetteCheck && m_mode != WithCassetteCheck)
        return;
    const bool check = m_mode == WithCassetteCheck;
    // Both checks in one save: one that fails leaves the stored mode whole.
    if (!device->setCassetteChecks(check, check)) {
        // Re-read from the settings so the screen and the stored value agree; setting the entry
        // value again keeps a later deinit from retrying the same write.
        setMode(device->getCheckCassetteBarcode() ? WithCassetteCheck : NoCassetteCheck);
        m_modeAtEntry = m_mode;
        ContextAccess::showNotStored(this, m_context, ContextAccess::kSystemError, tr("Order mode not saved"));
        return;
    }
    m_modeAtEntry = m_mode;
    if (NotificationHandler* handler = ContextAccess::notificationHandler(m_context)) {
        Notification entry;
        // modeText reads m_mode, which now holds the mode just saved.
        handler->getNotification(entry, kOrderModeChanged, modeText());
    }
}

void OrderModeViewModel::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit modeChanged(mode);
}

QString OrderModeViewModel::modeText() const
{
    // Any mode other than NoCassetteCheck gets the with-check text.
    return m_mode == NoCassetteCheck ? tr("No Cassette Barcode Check") : tr("With Cassette Barcode Check");
}
