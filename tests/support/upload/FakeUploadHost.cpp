/*
 * Stands in for the program around the upload engine. It keeps a connection store over the shared
 * settings, an atomic online flag and an atomic count of settings openings. It also holds the
 * running upload's record, which every read and write takes under one mutex. Connection choices
 * are answered on the main thread, either by the test's chooser or with no connection.
 */
#include "tests/support/upload/FakeUploadHost.h"

#include "core/SecureDefaults.h"
#include "platform/base/Dispatch.h"

#include <utility>

FakeUploadHost::FakeUploadHost() : m_connections(SecureDefaults::shared()) {}

ConnectionStore &FakeUploadHost::connectionStore()
{
    return m_connections;
}

bool FakeUploadHost::hasInternetConnection() const
{
    return m_online;
}

void FakeUploadHost::setUploadInProgress(const QVariantMap &record)
{
    QMutexLocker lock(&m_mutex);
    m_uploadInProgress = record;
}

void FakeUploadHost::showConnectionChooser(ConnectionChoice choice)
{
    Dispatch::main([this, choice = std::move(choice)] {
        if (m_chooser)
            m_chooser(choice);
        else
            choice(QString(), false, false);
    });
}

void FakeUploadHost::openConnectionSettings()
{
    ++m_connectionSettingsOpened;
}

void FakeUploadHost::setOnline(bool online)
{
    m_online = online;
}

QVariantMap FakeUploadHost::uploadInProgress() const
{
    QMutexLocker lock(&m_mutex);
    return m_uploadInProgress;
}

void FakeUploadHost::setConnectionChooser(Chooser chooser)
{
    m_chooser = std::move(chooser);
}

int FakeUploadHost::connectionSettingsOpened() const
{
    return m_connectionSettingsOpened;
}
