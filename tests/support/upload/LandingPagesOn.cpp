#include "tests/support/upload/LandingPagesOn.h"

#include "core/SecureDefaults.h"
#include "platform/Clock.h"
#include "upload/LandingPageTemplates.h"
#include "upload/UploadStrings.h"

LandingPagesOn::LandingPagesOn()
{
    Clock::setNowForTesting([] { return sharedAt; });
    LandingPageTemplates::setCustomSource([] { return everyPlaceholder; });
    SecureDefaults::shared().setBool(true, UploadStrings::landingPage);
    SecureDefaults::shared().setBool(true, UploadStrings::landingPageDefaultDesign);
}

LandingPagesOn::~LandingPagesOn()
{
    LandingPageTemplates::setCustomSource({});
    Clock::setNowForTesting({});
}
