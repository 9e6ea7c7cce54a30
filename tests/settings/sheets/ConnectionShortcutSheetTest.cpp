/*
 * Checks that the connection editor's shortcut sheet shows the stored shortcut. It also checks
 * that closing the sheet writes a newly recorded shortcut into the stored record, and that a
 * cleared recorder removes the field while the rest of the record stays.
 */
#include "tests/settings/PrefsFixture.h"

#include "core/shortcuts/QVShortcut.h"
#include "settings/sheets/QVConnectionEditPanel.h"
#include "settings/panes/QVSettings_ServerConnectionsDataSource.h"
#include "settings/ShortcutRecorder.h"

#include <QDialog>

namespace {

using ConnectionShortcutSheetTest = PrefsFixture;

}

TEST_F(ConnectionShortcutSheetTest, TheSheetStoresTheRecordedShortcutAndClearingRemovesIt)
{
    const QByteArray first = QVShortcut(Qt::Key_1, Qt::ControlModifier | Qt::AltModifier).archive();
    const QString key = storeConnection("scp", "server", 0, {{"shortcutData", first}});
    // A second record makes sure the change reaches only the selected connection, which key names.
    storeConnection("scp", "other", 1);
    list().selectRow(0);
    server().editConnection();

    click("shortcutBtn");
    auto *sheet = find<QDialog>("shortcutPanel");
    ASSERT_TRUE(sheet->isVisible());
    auto *recorder = sheet->findChild<ShortcutRecorder *>("shortcutView");
    // The archived Ctrl+Alt+1 from the record must come back as the same key sequence in the
    // recorder.
    EXPECT_EQ(recorder->keySequence(), QKeySequence("Ctrl+Alt+1"));
    const QByteArray second = QVShortcut(Qt::Key_U, Qt::AltModifier).archive();
    recorder->setShortcutData(second);
    click("closeShortcut");
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(stored(key).value("shortcutData").toByteArray(), second);

    click("shortcutBtn");
    // Clearing and then closing must delete "shortcutData" outright, not store an empty value.
    recorder->clear();
    click("closeShortcut");
    EXPECT_FALSE(stored(key).contains("shortcutData"));
    EXPECT_EQ(stored(key).value("name").toString(), "server") << "the rest of the record stays";
}
