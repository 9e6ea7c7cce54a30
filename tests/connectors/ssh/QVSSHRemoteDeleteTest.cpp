/*
 * Tests remote deletion limited to one uploads folder. A table checks the pure path rule that
 * accepts only entries directly inside the folder. Then, against a real SSH peer, the tests remove
 * allowed files and folders, refuse everything else with the matching error kind and leave outside
 * files intact. The alert texts built from the errors are checked as well.
 */
#include "connectors/ssh/QVSSHRemoteDelete.h"
#include "tests/connectors/ssh/AuthorizedSshTest.h"

#include <QDir>

using Kind = QVSSHError::Kind;

TEST(QVSSHRemoteDeleteOwnPath, OnlyEntriesDirectlyInsideTheFolder)
{
    struct Case
    {
        const char *folder;
        const char *uploadedTo;
        const char *expected;
    };
    // The accepted cases come back normalised: doubled slashes and "." are removed, and a relative
    // folder gives a relative path. An empty result means refused, for the folder itself, its
    // parent, nested entries, a look-alike prefix, a relative/absolute mismatch, empty input, or a
    // folder that contains "..".
    const Case cases[] = {
        {"/srv/www/up", "/srv/www/up/shot.png", "/srv/www/up/shot.png"},
        {"/srv/www/up/", "/srv/www/up//shot.png", "/srv/www/up/shot.png"},
        {"/srv/www/up", "/srv/www/up/./landing", "/srv/www/up/landing"},
        {"/", "/shot.png", "/shot.png"},
        {"public_html", "public_html/shot.png", "public_html/shot.png"},
        {"/srv/www/up", "/srv/www/up", ""},
        {"/srv/www/up", "/srv/www/up/", ""},
        {"/srv/www/up", "/srv/www/up/.", ""},
        {"/srv/www/up", "/srv/www/up/..", ""},
        {"/srv/www/up", "/srv/www/up/../up/shot.png", ""},
        {"/srv/www/up", "/srv/www/up/a/shot.png", ""},
        {"/srv/www/up", "/srv/www/upload/shot.png", ""},
        {"/srv/www/up", "/etc/passwd", ""},
        {"/srv/www/up", "srv/www/up/shot.png", ""},
        {"public_html", "/public_html/shot.png", ""},
        {"/srv/www/up", "", ""},
        {"", "/shot.png", ""},
        {"/srv/../etc", "/etc/passwd", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(QVSSHRemoteDelete::ownPath(c.folder, c.uploadedTo), QString(c.expected))
            << c.folder << " | " << c.uploadedTo;
    }
}

class QVSSHRemoteDeleteTest : public AuthorizedSshTest
{
protected:
    QString uploads;

    void SetUp() override
    {
        AuthorizedSshTest::SetUp();
        // When the base SetUp skipped or failed, sftp may be null, so nothing more is created.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A subfolder serves as the upload root, so files put directly in the base folder count as
        // outside it.
        uploads = folder + "/uploads";
        ASSERT_TRUE(sftp->makeDirectory(uploads));
    }

    void put(const QString &remote)
    {
        ASSERT_TRUE(session->uploadFile(localFile("contents", "contents"), remote));
    }
};

TEST_F(QVSSHRemoteDeleteTest, RemovesTheUploadsOwnFileOrLandingFolder)
{
    put(uploads + "/shot.png");
    ASSERT_TRUE(sftp->makeDirectory(uploads + "/landing"));
    put(uploads + "/landing/index.html");
    put(uploads + "/landing/shot.png");
    put(uploads + "/kept.png");

    QVSSHRemoteDelete remove(*sftp, uploads);
    EXPECT_TRUE(remove.remove(uploads + "/shot.png"));
    // Removing the landing folder also removes the two files inside it; only kept.png remains.
    EXPECT_TRUE(remove.remove(uploads + "/landing"));

    // QDir can list the remote folder because the peer runs on this machine.
    EXPECT_EQ(QDir(uploads).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList {"kept.png"});
}

TEST_F(QVSSHRemoteDeleteTest, RefusesEverythingElse)
{
    put(folder + "/outside.png");
    ASSERT_TRUE(sftp->makeDirectory(folder + "/elsewhere"));
    put(folder + "/elsewhere/file.png");
    // A link inside the folder that leads out of it: removing it must not empty its target.
    ASSERT_TRUE(QFile::link(folder + "/elsewhere", uploads + "/link"));

    struct Case
    {
        QString uploadedTo;
        Kind expected;
    };
    // The cases run in order on one remover. missing.png lies inside the folder, so it fails as a
    // failed file deletion rather than a refusal. The link is removed successfully, which leaves
    // uploads empty.
    const QList<Case> cases = {
        {folder + "/outside.png", Kind::DeleteRefused},
        {uploads + "/../outside.png", Kind::DeleteRefused},
        {uploads, Kind::DeleteRefused},
        {uploads + "/", Kind::DeleteRefused},
        {folder + "/elsewhere", Kind::DeleteRefused},
        {uploads + "/missing.png", Kind::FileDelete},
        {uploads + "/link", Kind::None},
    };
    QVSSHRemoteDelete remove(*sftp, uploads);
    for (const Case &c : cases) {
        EXPECT_EQ(remove.remove(c.uploadedTo), c.expected == Kind::None) << c.uploadedTo.toStdString();
        if (c.expected != Kind::None) {
            // error() is checked only after a failed remove, where it holds that failure's kind.
            EXPECT_EQ(remove.error().kind(), c.expected) << c.uploadedTo.toStdString();
        }
    }
    EXPECT_EQ(contentsOf(folder + "/outside.png"), "contents");
    EXPECT_EQ(contentsOf(folder + "/elsewhere/file.png"), "contents");
    // The target files outside uploads still hold their contents, so removing the link did not
    // follow it.
    EXPECT_TRUE(QDir(uploads).isEmpty());
}

TEST(QVSSHRemoteDeleteTexts, RefusalAndFailuresReadAsDeleteAlerts)
{
    const QVSSHError refused = QVSSHError::deleteRefused("/srv/up", "/etc/passwd");
    EXPECT_EQ(refused.deleteAlert().message, "The shared file could not be deleted from the server.");
    // The refusal text names both the upload folder and the refused path.
    EXPECT_TRUE(refused.deleteAlert().informativeText.contains("/srv/up"));
    EXPECT_TRUE(refused.deleteAlert().informativeText.contains("/etc/passwd"));
    EXPECT_EQ(QVSSHError::fileDelete("x").deleteAlert().message, "An error occurred!");
    EXPECT_EQ(QVSSHError::folderDelete("x").deleteAlert().informativeText,
              "The shared file could not be deleted from the server.");
}
