#include "platform/desktop/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <thread>

// fontconfig loads its configuration once per process, for whichever thread asks first; Qt's font database then
// takes the one already loaded.
void FontConfigWarmUp::start()
{
    std::thread([] { FcInit(); }).detach();
}
