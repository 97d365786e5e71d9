/*
 * Runs one update preparation at a time, on a thread created for each start, and hands its result
 * back on the owner's thread. Each start tags its thread with a run number. The worker writes
 * plain members, and report reads them only after finished, once the thread is joined.
 */
#include "gui/viewmodels/system/updatepreparation.h"

#include <QThread>

#include "servicecollection/exporthandling.h"

UpdatePreparation::UpdatePreparation(QObject* parent)
    : QObject(parent)
{
}

UpdatePreparation::~UpdatePreparation()
{
    stopThread();
}

void UpdatePreparation::start(ExportHandling* handling, bool fromStick)
{
    cancel();
    m_handling = handling;
    m_cancelled = false;
    m_prepared = false;
    m_version.clear();
    m_failure.clear();
    const int run = ++m_run;
    m_thread = QThread::create([this, fromStick] { this->run(fromStick); });
    // A finished signal queued by a stopped run can still arrive after its thread was deleted or
    // replaced; report drops it because the thread is null or the number has changed.
    connect(m_thread, &QThread::finished, this, [this, run] { report(run); });
    m_thread->start();
}

void UpdatePreparation::run(bool fromStick)
{
    ExportHandling* handling = m_handling.data();
    if (!handling)
        return;
    const auto goOn = [this] {
        if (m_copyStep)
            m_copyStep();
        return !m_cancelled.load();
    };
    QString version;
    QString failure;
    // A failed or cancelled copy skips prepareUpdate, so the version stays empty.
    m_prepared = (!fromStick || handling->importUpdateFromUsb(goOn, &failure)) && !m_cancelled.load()
                 && handling->prepareUpdate(version, &failure, &m_cancelled);
    m_version = version;
    m_failure = failure;
}

void UpdatePreparation::report(int run)
{
    if (run != m_run || !m_thread)
        return;
    stopThread();
    emit finished(m_prepared, m_version, m_failure);
}

void UpdatePreparation::cancel()
{
    if (!m_thread)
        return;
    stopThread();
    // What the stopped run copied or unpacked must not stay in the package folder.
    if (m_handling)
        m_handling->clearUpdateDirectory();
}

void UpdatePreparation::stopThread()
{
    if (!m_thread)
        return;
    m_cancelled = true;
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}
