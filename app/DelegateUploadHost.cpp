/*
 * Adapts QVAppDelegate to the UploadHost interface by forwarding each call to the delegate; it
 * keeps no state but the reference, so the delegate must outlive it.
 */
#include "app/DelegateUploadHost.h"

#include "core/app/QVAppDelegate.h"

#include <utility>

DelegateUploadHost::DelegateUploadHost(QVAppDelegate &delegate) : m_delegate(delegate) {}

ConnectionStore &DelegateUploadHost::connectionStore()
{
    return m_delegate.connectionStore();
}

bool DelegateUploadHost::hasInternetConnection() const
{
    return m_delegate.hasInternetConnection();
}

QVariantMap DelegateUploadHost::uploadInProgress() const
{
    return m_delegate.uploadInProgress();
}

void DelegateUploadHost::setUploadInProgress(const QVariantMap &record)
{
    m_delegate.setUploadInProgress(record);
}

void DelegateUploadHost::showConnectionChooser(ConnectionChoice choice)
{
    // The choice is taken by value and moved on to the delegate.
    m_delegate.showConnectionChooser(std::move(choice));
}

void DelegateUploadHost::openConnectionSettings()
{
    m_delegate.openConnectionSettings();
}
