#pragma once

#include <QDeadlineTimer>

class UploadEngine;

// The uploads whose transports are at work. A quit stops them and gives them a moment to end their own way: a
// transport then removes what it left half-written on its server, and the engine keeps the item for retry.
class RunningUploads
{
public:
    static void add(UploadEngine &engine);
    static void remove(UploadEngine &engine);

    // Sets the abort flag of every running upload, and of every one that starts from now on, then waits until all
    // have ended or the deadline has passed; false when some were still running then. Blocks.
    static bool stopAll(QDeadlineTimer deadline);
};
