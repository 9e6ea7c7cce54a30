#pragma once

#include "upload/contract/ConnectorDescriptor.h"

#include <QList>

// Every connection type the program offers, as its service describes it: the one list a new service joins.
QList<ConnectorDescriptor> connectorDescriptors();
