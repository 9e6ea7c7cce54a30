#pragma once

#include "core/connections/ConnectionChoice.h"

#include <QVariantMap>

class ConnectionStore;

// What the upload engine and the test-and-delete frame need of the program around them: its connections, whether
// there is an Internet connection, the record of the running upload, the connection chooser and the connection
// settings. The program hands its host over once at launch (app/), tests hand over a fake; uploads, tests and deletes
// started before that are a wiring error.
class UploadHost
{
public:
    virtual ~UploadHost() = default;

    virtual ConnectionStore &connectionStore() = 0;
    virtual bool hasInternetConnection() const = 0;
    // The record the popover shows for the running upload; an empty record clears it. From any thread.
    virtual QVariantMap uploadInProgress() const = 0;
    virtual void setUploadInProgress(const QVariantMap &record) = 0;
    // choice runs later on the main thread, with an empty key when no chooser can ask.
    virtual void showConnectionChooser(ConnectionChoice choice) = 0;
    virtual void openConnectionSettings() = 0;

    // The host from now on; null takes it back (the program's end, a test's).
    static void install(UploadHost *host);
    // The installed host; ends the program with a message when there is none.
    static UploadHost &installed();
};
