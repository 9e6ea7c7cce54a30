// The program's list of services: what a new service must hand over before the rest of the program can offer it.
#include "app/Connectors.h"
#include "upload/QVTransport.h"

#include <gtest/gtest.h>

#include <QSet>

TEST(ConnectorListTest, EveryTypeIsOfferedOnceAndCanUpload)
{
    QSet<QString> types;
    QSet<int> tags;
    for (const ConnectorDescriptor &connector : connectorDescriptors()) {
        const std::string type = connector.type.toStdString();
        EXPECT_FALSE(connector.type.isEmpty());
        // A second descriptor of a type would silently replace the first in the registry.
        EXPECT_FALSE(types.contains(connector.type)) << type;
        types << connector.type;
        // The add menu maps its tag back to the type: two types under one tag would add the wrong one.
        EXPECT_FALSE(tags.contains(connector.addItem.tag)) << type;
        tags << connector.addItem.tag;
        EXPECT_FALSE(connector.addItem.title.isEmpty()) << type;
        EXPECT_FALSE(connector.addItem.button.isEmpty()) << type;
        EXPECT_FALSE(connector.badgeLabel.isEmpty()) << type;
        EXPECT_FALSE(connector.smallImage.isEmpty()) << type;
        ASSERT_TRUE(connector.transport) << type;
        EXPECT_NE(connector.transport(), nullptr) << type;
        // The credential check reads the secret of this kind; without one it could never find the secret.
        if (connector.secretRequired)
            EXPECT_FALSE(connector.secretKind.isEmpty()) << type;
    }
}
