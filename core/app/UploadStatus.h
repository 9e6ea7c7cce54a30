#pragma once

#include <QVariantMap>

// The record of the running upload that the popover shows. From any thread.
class UploadStatus
{
public:
    virtual ~UploadStatus() = default;

    // Empty while no upload runs.
    virtual QVariantMap uploadInProgress() const = 0;
    // An empty record clears it.
    virtual void setUploadInProgress(const QVariantMap &record) = 0;
};
