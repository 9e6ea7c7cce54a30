/*
 * Tests the panel used to import old preferences. Calling choose opens a modal QFileDialog and
 * returns while it is still open, and the chosen path arrives later through choose's callback. The
 * helper finds the dialog as the active modal widget, lets a test answer it, then waits for the
 * closed dialog to be deleted. One test checks the dialog's title, folder, file mode, filter,
 * hidden-file setting and message before accepting a file, and the other checks that cancelling
 * hands back nothing.
 */
#include "menubar/popover/Ferrywing3PreferencesPanel.h"
#include "tests/support/TestFiles.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Opens the panel, which is open once choose has returned, and hands it to answer; the chosen files, if any.
QStringList chooseWith(const QString &folder, const std::function<void(QFileDialog &)> &answer)
{
    QStringList chosen;
    Ferrywing3PreferencesPanel::choose(folder, [&chosen](const QString &path) { chosen << path; });
    // A QPointer goes null once the dialog is deleted, which the wait below relies on.
    QPointer<QFileDialog> panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
    if (!panel) {
        // ADD_FAILURE does not end the test, so an empty list is returned for the caller's checks
        // to fail on.
        ADD_FAILURE() << "no panel";
        return chosen;
    }
    answer(*panel);
    // The callback has run by the time the dialog is gone, so chosen is complete.
    EXPECT_TRUE(QTest::qWaitFor([&panel] { return panel.isNull(); }, 3000)) << "the closed panel is deleted";
    return chosen;
}

TEST(Ferrywing3PreferencesPanelTest, OneVisiblePlistFileInTheFolderGivenUnderItsTitleAndMessage)
{
    QTemporaryDir folder;
    // The file has the name the panel's message asks the user to select.
    const QString file = folder.filePath("net.quorvo.Ferrywing.plist");
    ASSERT_TRUE(TestFiles::write(file, "<plist/>"));

    const QStringList chosen = chooseWith(folder.path(), [&](QFileDialog &panel) {
        EXPECT_EQ(panel.windowTitle(), "Import Ferrywing 3 Preferences");
        EXPECT_EQ(panel.directory().absolutePath(), folder.path());
        EXPECT_EQ(panel.fileMode(), QFileDialog::ExistingFile) << "one file, no folder";
        EXPECT_EQ(panel.nameFilters(), QStringList{"*.plist"});
        EXPECT_FALSE(panel.filter().testFlag(QDir::Hidden)) << "hidden files are not shown";
        QStringList texts;
        // The message is found by its text among all the dialog's labels, and the joined list is
        // printed if it is missing.
        for (const QLabel *label : panel.findChildren<QLabel *>())
            texts << label->text();
        EXPECT_TRUE(texts.contains("Please select \"net.quorvo.Ferrywing.plist\" and continue..."))
            << texts.join('|').toStdString();
        panel.selectFile(file);
        // accept is invoked by name as a slot, with the file selected above.
        QMetaObject::invokeMethod(&panel, "accept");
    });

    EXPECT_EQ(chosen, QStringList{file});
}

TEST(Ferrywing3PreferencesPanelTest, CancelledChoosesNothing)
{
    QTemporaryDir folder;
    // A rejected dialog never calls the callback, so the list stays empty.
    EXPECT_EQ(chooseWith(folder.path(), [](QFileDialog &panel) { panel.reject(); }), QStringList());
}

}
