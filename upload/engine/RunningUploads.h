#pragma once

#include <functional>

class UploadEngine;

// The uploads whose transports are at work. A quit stops them and gives them a moment to end their own way: a
// transport then removes what it left half-written on its server, and the engine keeps the item for retry.
class RunningUploads
{
public:
    static void add(UploadEngine &engine);
    static void remove(UploadEngine &engine);

    // Sets the abort flag of every running upload, and of every one that starts from now on, whatever started it.
    // Calls ended on the main thread once all have ended, with false when some still ran after the time given.
    static void stopAll(int milliseconds, std::function<void(bool allEnded)> ended);
};
