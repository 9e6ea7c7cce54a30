/*
 * Construction pins the clock, makes the template source return every placeholder, and switches on
 * both landing-page settings. Destruction clears the clock and the template source but leaves both
 * settings on.
 */
#include "tests/support/upload/LandingPagesOn.h"

#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "upload/landing/LandingPageTemplates.h"
#include "upload/UploadSettings.h"

LandingPagesOn::LandingPagesOn()
{
    Clock::setNowForTesting([] { return sharedAt; });
    LandingPageTemplates::setCustomSource([] { return everyPlaceholder; });
    SecureDefaults::shared().setValue(UploadSettings::landingPage, true);
    SecureDefaults::shared().setValue(UploadSettings::landingPageDefaultDesign, true);
}

LandingPagesOn::~LandingPagesOn()
{
    LandingPageTemplates::setCustomSource({});
    Clock::setNowForTesting({});
}
