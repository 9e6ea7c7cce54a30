/*
 * Drives QVSSHTransport directly with an UploadJob that asks for a landing page, then checks the
 * server folder. landingValues builds the job values for an scp connection with a placeholder
 * template. send runs the transport's upload on a low-priority global dispatch queue and waits for
 * the engine. One test checks that the image and the rendered index.html land in a folder named
 * after remoteName, that uploadEnd records that folder and its URLs, that staging folders are
 * cleared, and that deleting the folder through TestAndDeleteFrame removes it. The other test
 * points savePath at a missing folder and expects two alerts.
 */
#include "connectors/ssh/SshFields.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include "connectors/ssh/QVSSHTransport.h"
#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "platform/base/Dispatch.h"
#include "upload/contract/TestAndDeleteFrame.h"
#include "upload/engine/UploadEngine.h"
#include "upload/engine/UploadJob.h"
#include "upload/engine/UploadStaging.h"
#include "upload/UploadStrings.h"

#include <QDir>
#include <QFileInfo>

// The transport alone, handed a job that asks for a landing page.
class SshLandingPageTest : public SshTransportFixture
{
protected:
    UploadValues landingValues(const QString &item) const
    {
        UploadValues values;
        values.connection = sshConnection();
        values.connectionKey = QString::fromLatin1(sshKey);
        values.connectionType = ConnectionFields::Type::scp;
        values.uploadFile = item;
        values.itemPath = item;
        // remoteName names both the server folder and the file inside it:
        // Holiday-photo/Holiday-photo.png.
        values.remoteName = QStringLiteral("Holiday-photo");
        values.extension = QStringLiteral("png");
        values.originalFilename = QFileInfo(item).fileName();
        values.originalComponents = item.split(QLatin1Char('/'));
        values.isImage = true;
        values.landingPage = true;
        // The placeholders are separated by |, so the expected index.html shows what each one
        // became: the page URL, the file name, the path, a preview img tag and the preview URL.
        values.landingTemplate =
            QStringLiteral("<a href=\"__LANDINGPAGEURL__\">__FILENAME__</a>|__PATH__|__PREVIEW__|__PREVIEWURL__");
        return values;
    }

    void send(const UploadValues &values)
    {
        std::shared_ptr<UploadEngine> engine = UploadEngine::create();
        // The job is captured by the lambda, and the engine is shared with it, so waitUntilDone
        // can wait on the engine while the transport runs on another thread.
        Dispatch::global(Dispatch::Priority::Low, [job = std::make_shared<UploadJob>(engine, values)] {
            QVSSHTransport().upload(job);
        });
        waitUntilDone(engine);
    }
};

TEST_F(SshLandingPageTest, SendsThePageAndItsFileIntoOneFolderThatDeleteRemoves)
{
    SKIP_WITHOUT_SSH_PEER();
    const QString item = writeImage(QStringLiteral("Holiday photo.png"), QSize(8, 8));
    send(landingValues(item));

    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).message.toStdString();
    const QString folder = m_remoteFolder + QStringLiteral("/Holiday-photo");
    EXPECT_EQ(contentsOf(folder + QStringLiteral("/Holiday-photo.png")), contentsOf(item));
    EXPECT_EQ(contentsOf(folder + QStringLiteral("/index.html")),
              "<a href=\"https://files.example.net/up/Holiday-photo/\">Holiday-photo.png</a>|Holiday-photo.png|"
              "<div class=\"imagePreview\"><img src=\"Holiday-photo.png\" alt=\"Preview\" class=\"img-thumbnail\" "
              "/></div>|https://files.example.net/up//Holiday-photo/Holiday-photo.png");
    ASSERT_EQ(posted(CoreStrings::uploadEnd).size(), 1);
    const QVariantMap record = posted(CoreStrings::uploadEnd).first().userInfo;
    // A landing page records its folder, not the file, so a delete removes the whole folder.
    EXPECT_EQ(record.value(UploadStrings::uploadedTo).toString(), folder);
    EXPECT_EQ(record.value(UploadStrings::url).toString(),
              QStringLiteral("https://files.example.net/up/Holiday-photo/"));
    EXPECT_EQ(record.value(UploadStrings::directUrl).toString(),
              QStringLiteral("https://files.example.net/up/Holiday-photo/Holiday-photo.png"));
    // waitFor polls until the staging folders are gone, since they may still exist right after the
    // engine finishes.
    EXPECT_TRUE(waitFor([] { return UploadStaging::existingFolders().isEmpty(); }));

    waitUntilDone(TestAndDeleteFrame::deleteUpload({folder}, QString::fromLatin1(sshKey)));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(alerts().isEmpty());
}

// The folder cannot be made: the user hears why, then that the upload failed.
TEST_F(SshLandingPageTest, MissingFolderIsReportedTwice)
{
    SKIP_WITHOUT_SSH_PEER();
    UploadValues values = landingValues(writeImage(QStringLiteral("Holiday photo.png"), QSize(8, 8)));
    // savePath points two levels into folders that do not exist, so the landing folder cannot be
    // created.
    values.connection.insert(SshFields::savePath, m_remoteFolder + QStringLiteral("/no/such"));
    send(values);
    ASSERT_EQ(alerts().size(), 2);
    EXPECT_EQ(alerts().at(0).message,
              QStringLiteral("Unable to create directory on server. Make sure the given user is allowed to create a "
                             "directory on your server."));
    EXPECT_TRUE(alerts().at(1).message.startsWith(QStringLiteral("Unable to upload file to server.")));
    // A failed upload posts no uploadEnd.
    EXPECT_TRUE(posted(CoreStrings::uploadEnd).isEmpty());
    EXPECT_TRUE(waitFor([] { return UploadStaging::existingFolders().isEmpty(); }));
}
