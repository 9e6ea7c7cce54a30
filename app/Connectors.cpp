/*
 * Lists the descriptors of each connection type the program offers, in one fixed order;
 * S3Connector contributes two, one for Amazon and one for compatible services.
 */
#include "app/Connectors.h"

#include "connectors/azure/AzureConnector.h"
#include "connectors/b2/B2Connector.h"
#include "connectors/fwcloud/FWCloudConnector.h"
#include "connectors/googledrive/GoogleDriveConnector.h"
#include "connectors/rackspace/RackspaceConnector.h"
#include "connectors/s3/S3Connector.h"
#include "connectors/ssh/SshConnector.h"

QList<ConnectorDescriptor> connectorDescriptors()
{
    // registerConnectors adds them to the registry in this order.
    return {
        SshConnector::descriptor(),
        S3Connector::amazon(),
        S3Connector::compatible(),
        RackspaceConnector::descriptor(),
        B2Connector::descriptor(),
        AzureConnector::descriptor(),
        GoogleDriveConnector::descriptor(),
        FWCloudConnector::descriptor(),
    };
}
