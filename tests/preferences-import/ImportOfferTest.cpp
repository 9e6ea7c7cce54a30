/*
 * Checks when the recent-uploads popover shows the Ferrywing 3 import offer instead of its empty
 * state, and that the offer's button runs the import. The fixture resets the secret, history,
 * saved connections and the imported marker, and deletes the Library folder under the test home.
 * It routes the delegate's import step to a PreferencesImport whose panel callback fails the test,
 * because the old file sits at its default place whenever the import runs. shown() refreshes the
 * list and returns the object name of the widget the scroll area now holds.
 */
#include "core/upgrade/PreferencesImport.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "menubar/ImportableSettings.h"
#include "menubar/popover/QVImportFromFerrywing3ViewController.h"
#include "menubar/popover/RecentUploadsList.h"
#include "platform/plist/PropertyList.h"
#include "platform/plist/UserDefaults.h"
#include "tests/preferences-import/AlertLog.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Relative to TestEnvironment::home(), which is joined to it with no separator because the path
// starts with a slash.
const QString oldFile = "/Library/Preferences/net.quorvo.Ferrywing.plist";

// An empty popover list: no history, queue, failed uploads or connections.
class ImportOfferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SecureDefaults::shared().setSecret(SecureDefaults::defaultSecret());
        HistoryStore::sharedInstance().clearDatabase();
        m_delegate.connectionStore().saveConnections({});
        UserDefaults::standard().remove("Ferrywing3PreferencesImported");
        QDir(TestEnvironment::home() + "/Library").removeRecursively();
        // Running the delegate's Ferrywing 3 import step now calls the real import held by this
        // fixture.
        m_delegate.setStep(QVAppDelegate::Step::ImportFerrywing3Preferences,
                           [this] { m_import.importFerrywing3Preferences(); });
    }
    void TearDown() override { QDir(TestEnvironment::home() + "/Library").removeRecursively(); }

    QString shown()
    {
        // The list is rebuilt on each call, so it sees the file and marker exactly as the case
        // left them.
        m_list.refresh(0.0);
        return m_view.widget()->objectName();
    }

    QVAppDelegate m_delegate;
    PreferencesImport m_import{SecureDefaults::shared(), ImportableSettings::all(),
                               [](const QString &, const PreferencesImport::Chosen &) {
                                   ADD_FAILURE() << "the panel opened though the file is at its place";
                               }};
    QScrollArea m_view;
    RecentUploadsList m_list{&m_view, m_delegate.connectionStore(), m_delegate, m_delegate};
    AlertLog m_alerts;
};

TEST_F(ImportOfferTest, TheOfferShowsWhileTheOldFileIsThereAndNotImported)
{
    struct Case {
        const char *what;
        bool oldFileThere;
        bool imported;
        const char *shown;
    };
    const Case cases[] = {
        {"no old file", false, false, "NoUploadsView"},
        {"old file, not imported", true, false, "Import3View"},
        {"old file, imported", true, true, "NoUploadsView"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the old file, because an earlier case may have written it.
        QDir(TestEnvironment::home() + "/Library").removeRecursively();
        if (c.oldFileThere) {
            // The contents are not a property list: whether the offer shows depends on the file
            // being there, not on whether it can be read.
            ASSERT_TRUE(TestFiles::write(TestEnvironment::home() + oldFile, "unread"));
        }
        // The marker is set even when false, so the value from the case before cannot leak into
        // this one.
        UserDefaults::standard().setObject("Ferrywing3PreferencesImported", c.imported);

        EXPECT_EQ(shown(), c.shown);
    }
}

TEST_F(ImportOfferTest, ItsButtonImportsAndTheEmptyStateTakesItsPlace)
{
    // A binary property list holding zoneSize 2 gives the import a readable dictionary and a value
    // to check afterwards.
    ASSERT_TRUE(TestFiles::write(TestEnvironment::home() + oldFile,
                                 PropertyList::toBinary(QVariantMap{{"zoneSize", 2}})));
    ASSERT_EQ(shown(), "Import3View");

    qobject_cast<QVImportFromFerrywing3ViewController *>(m_view.widget())->importButton()->click();

    // The success alert comes after the click returns, so the test waits up to 3 seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !m_alerts.shown.isEmpty(); }, 3000));
    ASSERT_EQ(m_alerts.shown.size(), 1);
    EXPECT_EQ(m_alerts.shown[0].message,
              "Your Ferrywing for Mac 3 connections and preferences have been successfully imported!");
    EXPECT_EQ(UserDefaults::standard().object("zoneSize"), 2);
    // The import has set the marker, so the refreshed list falls back to its empty state.
    EXPECT_EQ(shown(), "NoUploadsView");
}

}
