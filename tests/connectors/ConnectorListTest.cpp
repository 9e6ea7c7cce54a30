// The program's list of services: what a new service must hand over before the rest of the program can offer it.
#include "app/Connectors.h"
#include "upload/contract/QVTransport.h"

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
        if (connector.secretRequired) {
            EXPECT_FALSE(connector.secretKind.isEmpty()) << type;
        }
    }
}

// The editor keeps every page's values in one form by control name, and builds, reads and checks each page from its
// declaration: a name on two pages would mix their values, a check naming no control of its page would never pass.
TEST(ConnectorListTest, EveryFormNamesItsOwnControlsAndTheirRecordFields)
{
    using Kind = ConnectorForm::Field::Kind;
    QSet<QString> pages;
    QSet<QString> controls;
    for (const ConnectorDescriptor &connector : connectorDescriptors()) {
        const std::string type = connector.type.toStdString();
        const ConnectorForm &form = connector.form;
        EXPECT_FALSE(form.page.isEmpty()) << type;
        EXPECT_FALSE(pages.contains(form.page)) << type;
        pages << form.page;
        QSet<QString> own;
        int secrets = 0;
        for (const ConnectorForm::Field &field : form.fields) {
            const std::string name = field.name.toStdString();
            if (field.kind == Kind::KeyFiles)
                continue;
            EXPECT_FALSE(field.name.isEmpty()) << type;
            EXPECT_FALSE(controls.contains(field.name)) << type << " " << name;
            controls << field.name;
            own << field.name;
            secrets += field.kind == Kind::Secret ? 1 : 0;
            // Every other control but a headline shows a record field.
            const bool showsRecord = field.kind != Kind::Secret && field.kind != Kind::Headline;
            EXPECT_EQ(field.record.isEmpty(), !showsRecord) << type << " " << name;
            EXPECT_EQ(field.choices.isEmpty(), field.kind != Kind::Choice) << type << " " << name;
        }
        // The secret goes to the type's keychain item.
        EXPECT_LE(secrets, 1) << type;
        EXPECT_TRUE(secrets == 0 || !connector.secretKind.isEmpty()) << type;
        for (const ConnectorForm::Check &check : form.checks) {
            EXPECT_FALSE(check.title.isEmpty()) << type;
            EXPECT_TRUE(!check.filled.isEmpty() || check.holds) << type;
            for (const QString &name : check.filled) {
                EXPECT_TRUE(check.onRecord || own.contains(name)) << type << " " << name.toStdString();
            }
        }
    }
}
