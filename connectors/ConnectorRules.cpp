/*
 * Defines each service's rule set as a static constant; Azure alone moves the icon every 1
 * percent, and Azure and rackspace let aborted transfers run on.
 */
#include "connectors/ConnectorRules.h"

const ConnectorRules ConnectorRules::b2{QStringLiteral("Backblaze B2"), 10, true};
const ConnectorRules ConnectorRules::azure{QStringLiteral("Azure"), 1, false};
const ConnectorRules ConnectorRules::fwcloud{QStringLiteral("Ferrywing Cloud"), 10, true};
const ConnectorRules ConnectorRules::rackspace{QStringLiteral("Cloud Files"), 10, false};
const ConnectorRules ConnectorRules::drive{QStringLiteral("Google Drive"), 10, true};
