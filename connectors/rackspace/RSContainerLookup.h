#pragma once

#include "connectors/rackspace/RSCDNContainer.h"
#include "connectors/rackspace/RSClient.h"

#include <QString>

#include <optional>

// The walk every upload, test and delete makes before it stores or deletes: authenticate, find the container in the
// account's listing, then find it in the CDN listing. Where it stopped decides the message each operation shows.
class RSContainerLookup
{
public:
    enum class Step { Found, Authentication, ContainerListing, ContainerMissing, CdnListing, CdnContainerMissing };
    // Uploads and tests need the container published on the CDN; a delete takes any CDN-listed container.
    enum class Cdn { MustBeEnabled, AnyListed };

    struct Result
    {
        Step step = Step::Found;
        // The failing request's error, or for a missing container the listing's parse error.
        std::optional<Error> error;
        RSCDNContainer cdnContainer;

        QString errorDescription() const { return error ? error->description : QString(); }
    };

    static Result find(RSClient &client, const QString &containerName, Cdn cdn);

    // The public link base: the alias as given when it has a scheme, else the alias under "https://" or "http://",
    // else the container's CDN address of that scheme.
    static QString linkBase(const RSCDNContainer &container, const QString &alias, bool ssl);
};
