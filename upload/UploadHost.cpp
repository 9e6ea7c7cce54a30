/*
 * Holds the single installed host in an atomic pointer so it can be set and read from different
 * threads. Asking for the host before one is installed ends the program.
 */
#include "upload/UploadHost.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<UploadHost *> host{nullptr};

}

void UploadHost::install(UploadHost *newHost)
{
    host = newHost;
}

UploadHost &UploadHost::installed()
{
    UploadHost *current = host;
    // A null host is fatal rather than returned.
    if (!current)
        qFatal("No upload host: the program hands one to upload/ at launch (UploadHost::install)");
    return *current;
}
