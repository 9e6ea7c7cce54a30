#pragma once

#include "platform/network/LoopbackHttpServer.h"

#include <QJsonValue>

// The local endpoint's replies: JSON with status 200, or an error status for what no route serves; each carries
// the endpoint's "Server" name and the date.
class EndpointReply
{
public:
    static LoopbackHttpServer::Reply json(const QJsonValue &value);
    // {"success": true} or {"success": false}
    static LoopbackHttpServer::Reply success(bool success);
    static LoopbackHttpServer::Reply notFound();
};
