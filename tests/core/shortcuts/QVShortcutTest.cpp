/*
 * Checks how a QVShortcut is stored and which shortcuts are allowed. The parameterized test writes
 * each archive to a file and has PlistReference's check-plist compare it with the expected form,
 * then reads the archive back through unarchive. Bytes that are not an archive of this class must
 * unarchive to nothing. isAllowed is checked case by case.
 */
#include "core/shortcuts/QVShortcut.h"
#include "platform/plist/PropertyList.h"
#include "tests/support/PlistReference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One stored case; what becomes the name of the instantiated test.
struct StoredForm {
    const char *what;
    QVShortcut shortcut;
    const char *python;  // the whole archive, as a standard reader sees it
};

class QVShortcutStoredForm : public testing::TestWithParam<StoredForm>
{
};

// Each expected text is the whole archive for its shortcut; NoKey covers key -1 with no modifiers.
const StoredForm storedForms[] = {
    {"AltShiftU", QVShortcut(Qt::Key_U, Qt::AltModifier | Qt::ShiftModifier),
     "{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': UID(1)}, '$objects': ['$null', "
     "{'KeyCode': 85, 'ModifierFlags': 167772160, '$class': UID(2)}, "
     "{'$classname': 'QVShortcut', '$classes': ['QVShortcut', 'NSObject']}]}"},
    {"NoKey", QVShortcut(-1, Qt::NoModifier),
     "{'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': UID(1)}, '$objects': ['$null', "
     "{'KeyCode': -1, 'ModifierFlags': 0, '$class': UID(2)}, "
     "{'$classname': 'QVShortcut', '$classes': ['QVShortcut', 'NSObject']}]}"},
};


TEST_P(QVShortcutStoredForm, IsTheKeyedArchiveOthersReadAndReadsBack)
{
    const QVShortcut shortcut = GetParam().shortcut;
    QTemporaryDir folder;
    const QString path = folder.filePath("shortcut.plist");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(shortcut.archive());
    file.close();
    // Empty output from the reference reader means the file matched; any text it prints appears in
    // the failure.
    EXPECT_EQ(PlistReference::run({"check-plist", path, GetParam().python}).toStdString(), "");
    EXPECT_EQ(QVShortcut::unarchive(shortcut.archive()), shortcut);
}

INSTANTIATE_TEST_SUITE_P(Shortcuts, QVShortcutStoredForm, testing::ValuesIn(storedForms),
                         [](const auto &info) { return std::string(info.param.what); });

TEST(QVShortcut, WhatIsNoShortcutArchiveReadsAsNone)
{
    const QByteArray good = QVShortcut(Qt::Key_U, Qt::AltModifier).archive();
    QByteArray otherClass = good;
    // Both class names have ten characters, so the replacement changes the name without shifting
    // any byte the binary format points to.
    otherClass.replace("QVShortcut", "XXShortcut");
    // The right fields in a plain dictionary, without the keyed archive around them, must still
    // read as no shortcut.
    const QVariantMap notAnArchive{{"KeyCode", 85}, {"ModifierFlags", 0}};
    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"garbage", QByteArray("bplist00 not really")},
        {"another class", otherClass},
        {"a plain dictionary", PropertyList::toBinary(notAnArchive)},
    };
    for (const auto &[what, data] : cases)
        EXPECT_FALSE(QVShortcut::unarchive(data)) << what;
}

TEST(QVShortcut, AllowedOnlyWithACommandModifierOrAsFunctionKey)
{
    // Shift alone does not count as a command modifier, a function key needs no modifier, and key
    // -1 is refused even with Alt.
    const std::tuple<const char *, QVShortcut, bool> cases[] = {
        {"Alt and a letter", QVShortcut(Qt::Key_U, Qt::AltModifier), true},
        {"Ctrl and a letter", QVShortcut(Qt::Key_K, Qt::ControlModifier), true},
        {"Super and a letter", QVShortcut(Qt::Key_X, Qt::MetaModifier), true},
        {"a function key alone", QVShortcut(Qt::Key_F5, Qt::NoModifier), true},
        {"a letter alone", QVShortcut(Qt::Key_U, Qt::NoModifier), false},
        {"Shift and a letter", QVShortcut(Qt::Key_U, Qt::ShiftModifier), false},
        {"no key", QVShortcut(-1, Qt::AltModifier), false},
    };
    for (const auto &[what, shortcut, allowed] : cases)
        EXPECT_EQ(shortcut.isAllowed(), allowed) << what;
}

}  // namespace
