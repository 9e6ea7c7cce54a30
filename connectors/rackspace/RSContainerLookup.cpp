/*
 * Runs the lookup on one RSClient in a fixed order and stops at the first step that fails,
 * returning that step with its error. linkBase then picks the public address base from the found
 * CDN container.
 */
#include "connectors/rackspace/RSContainerLookup.h"

#include <algorithm>

RSContainerLookup::Result RSContainerLookup::find(RSClient &client, const QString &containerName, Cdn cdn)
{
    // authenticate is called directly rather than through send, so each lookup authenticates anew
    // even on a client that is already authenticated; the listings after it reuse that token.
    if (const std::optional<RSClient::Failure> failure = client.authenticate())
        return {Step::Authentication, failure->error, {}};
    const RSClient::Listing<RSContainer> containers = client.getContainers();
    if (containers.failure)
        return {Step::ContainerListing, containers.failure->error, {}};
    // An unparsable body gives no models, so it ends here as ContainerMissing rather than as a
    // ContainerListing failure.
    if (std::none_of(containers.models.begin(), containers.models.end(),
                     [&](const RSContainer &container) { return container.name == containerName; }))
        return {Step::ContainerMissing, containers.parseError, {}};
    const RSClient::Listing<RSCDNContainer> cdnContainers = client.getCDNContainers();
    if (cdnContainers.failure)
        return {Step::CdnListing, cdnContainers.failure->error, {}};
    // Names must match exactly. With MustBeEnabled, a listed entry whose cdn_enabled is false
    // counts as missing.
    const auto found = std::find_if(cdnContainers.models.begin(), cdnContainers.models.end(),
                                    [&](const RSCDNContainer &container) {
                                        return container.name == containerName
                                               && (cdn == Cdn::AnyListed || container.cdn_enabled);
                                    });
    if (found == cdnContainers.models.end())
        return {Step::CdnContainerMissing, std::nullopt, {}};
    return {Step::Found, std::nullopt, *found};
}

QString RSContainerLookup::linkBase(const RSCDNContainer &container, const QString &alias, bool ssl)
{
    if (alias.startsWith(QStringLiteral("http://")) || alias.startsWith(QStringLiteral("https://")))
        return alias;
    if (!alias.isEmpty())
        return (ssl ? QStringLiteral("https://%1") : QStringLiteral("http://%1")).arg(alias);
    return ssl ? container.cdn_ssl_uri : container.cdn_uri;
}
