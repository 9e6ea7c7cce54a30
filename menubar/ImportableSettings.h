#pragma once

#include "core/upgrade/PreferencesImport.h"

// The settings a user makes, gathered from every subsystem, which an import of earlier preferences may take.
class ImportableSettings
{
public:
    static PreferencesImport::Settings all();
};
