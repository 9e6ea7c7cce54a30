/*
 * Drives the note composer end to end: keystrokes go into its text view, Shift+Return sends, and
 * the result is read back from the remote folder of the test sshd. SetUp and TearDown both clear
 * the plain-text setting and the user's template file, so every test starts with Markdown on and
 * the default template unless it sets otherwise. uploadedNote waits until exactly one file has
 * arrived remotely and no local note-* copy is left, and only then reads it. The last two tests
 * need no upload and so run without an SSH peer.
 */
#include "capture/CaptureSettings.h"
#include "capture/note/NoteTemplate.h"
#include "capture/note/QVComposeNoteWindowController.h"
#include "capture/note/QVTextView.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/QtPrinters.h"
#include "tests/connectors/ssh/transport/SshTransportFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The composer uploading to the test sshd, with the Markdown setting and the user's template as each test sets.
class NoteComposerTest : public SshTransportFixture
{
protected:
    // Clearing before the test as well as after means leftovers from an earlier process cannot
    // change the defaults the tests expect.
    void SetUp() override
    {
        SshTransportFixture::SetUp();
        UserDefaults::standard().remove(CaptureSettings::plaintextNotes.key);
        QFile::remove(NoteTemplate::userTemplatePath());
    }

    void TearDown() override
    {
        UserDefaults::standard().remove(CaptureSettings::plaintextNotes.key);
        QFile::remove(NoteTemplate::userTemplatePath());
        SshTransportFixture::TearDown();
    }

    // ASSERT_TRUE in a void helper returns from this helper only: if the file cannot be opened
    // nothing is written and the calling test goes on.
    static void writeUserTemplate(const QByteArray &page)
    {
        QFile file(NoteTemplate::userTemplatePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(page);
    }

    // The window is shown before typing so the key clicks reach a visible text view.
    void type(const QString &text)
    {
        m_composer.showWindow();
        QTest::keyClicks(m_composer.textView(), text);
    }

    // Shift+Return sends the note; Return alone inserts a line break, as ReturnAloneStartsANewLine
    // checks.
    void shiftReturn() { QTest::keyClick(m_composer.textView(), Qt::Key_Return, Qt::ShiftModifier); }

    QStringList remoteFiles() const { return QDir(m_remoteFolder).entryList(QDir::Files); }
    // Local note copies are the note-* files of the temporary directory; an upload that has ended
    // leaves none.
    static QStringList localNotes()
    {
        return QDir(FileLocations::temporaryDirectory()).entryList({QStringLiteral("note-*")}, QDir::Files);
    }

    // The one uploaded note, once the upload has ended and removed its local copy.
    QByteArray uploadedNote()
    {
        // EXPECT rather than ASSERT, so on a timeout the read still happens: value(0) then gives
        // an empty name, the open fails and an empty page is returned.
        EXPECT_TRUE(waitFor([this] { return remoteFiles().size() == 1 && localNotes().isEmpty(); }));
        flushMainThread();
        QFile file(m_remoteFolder + QLatin1Char('/') + remoteFiles().value(0));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Built with whatever setting SetUp left, i.e. Markdown on; a test that needs the plain-text
    // setting builds its own composer after setting it.
    QVComposeNoteWindowController m_composer;
};

TEST_F(NoteComposerTest, MarkdownNoteArrivesAsPageOfTheTemplate)
{
    SKIP_WITHOUT_SSH_PEER();
    type(QStringLiteral("# Hi"));
    shiftReturn();

    const QByteArray page = uploadedNote();
    // The name is "note-", ten letters or digits, and ".html" for a Markdown note.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^note-[A-Za-z0-9]{10}\\.html$")).match(remoteFiles().first()).hasMatch())
        << remoteFiles().first().toStdString();
    // "# Hi" is expected to render to a single heading, filled into the default template in place
    // of the placeholder.
    const QString expected = NoteTemplate::filled(NoteTemplate::defaultTemplate(), QStringLiteral("<h1>Hi</h1>\n"));
    EXPECT_EQ(page, expected.toUtf8());
    EXPECT_FALSE(page.contains("%%MARKDOWN%%"));
    EXPECT_FALSE(m_composer.isVisible());
    // A sent note hides the window and empties the text view for the next one.
    EXPECT_TRUE(m_composer.textView()->toPlainText().isEmpty());
}

TEST_F(NoteComposerTest, PlainTextNoteArrivesWithItsExactBytes)
{
    SKIP_WITHOUT_SSH_PEER();
    // Set before the local composer is built, since m_composer already exists with Markdown on.
    UserDefaults::standard().setObject(CaptureSettings::plaintextNotes.key, true);
    QVComposeNoteWindowController composer;
    EXPECT_FALSE(composer.findChild<QCheckBox *>(QStringLiteral("markdownButton"))->isChecked());
    EXPECT_FALSE(composer.findChild<QAbstractButton *>(QStringLiteral("templateButton"))->isEnabled());
    // Markdown-like markers, two trailing spaces, a tab and non-ASCII letters: none of them may be
    // rendered, trimmed or re-encoded on the way.
    const QString text = QStringLiteral("# Grüße  \n\t* не список — ✓ ");
    composer.showWindow();
    composer.textView()->setPlainText(text);
    QTest::keyClick(composer.textView(), Qt::Key_Return, Qt::ShiftModifier);

    EXPECT_EQ(uploadedNote(), text.toUtf8());
    EXPECT_TRUE(remoteFiles().first().endsWith(".txt"));
}

TEST_F(NoteComposerTest, EmptyNoteGivesTheSheetAndNoFile)
{
    SKIP_WITHOUT_SSH_PEER();
    m_composer.showWindow();
    shiftReturn();
    // Waiting for the first alert and then flushing lets any further alert arrive before exactly
    // one is required.
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    flushMainThread();

    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts().first().message, "You cannot upload an empty note.");
    EXPECT_TRUE(remoteFiles().isEmpty());
    EXPECT_TRUE(localNotes().isEmpty());
    // An empty note keeps the composer open so the user can go on writing.
    EXPECT_TRUE(m_composer.isVisible());
}

TEST_F(NoteComposerTest, ReturnAloneStartsANewLine)
{
    type(QStringLiteral("one"));
    QTest::keyClick(m_composer.textView(), Qt::Key_Return);
    QTest::keyClicks(m_composer.textView(), QStringLiteral("two"));

    EXPECT_EQ(m_composer.textView()->toPlainText(), "one\ntwo");
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(m_composer.isVisible());
}

// The check box starts checked because SetUp removed the plain-text setting; clicks then give
// unchecked, setting true, template button off, and then checked, setting false, template button
// on.
TEST_F(NoteComposerTest, MarkdownCheckBoxWritesTheInverseSetting)
{
    auto *markdown = m_composer.findChild<QCheckBox *>(QStringLiteral("markdownButton"));
    auto *templateButton = m_composer.findChild<QAbstractButton *>(QStringLiteral("templateButton"));
    ASSERT_TRUE(markdown->isChecked());
    for (const bool on : {false, true}) {
        markdown->click();
        EXPECT_EQ(markdown->isChecked(), on);
        EXPECT_EQ(UserDefaults::standard().object(CaptureSettings::plaintextNotes.key), QVariant(!on));
        EXPECT_EQ(templateButton->isEnabled(), on);
    }
}

// One way the user's template file may be, with what filling it with "X" must give.
struct TemplateCase
{
    const char *name;
    // std::nullopt means no template file is written at all.
    std::optional<QByteArray> userTemplate;
    QString filledWithX;  // the template with "X" as the note
};

TEST_F(NoteComposerTest, TemplateIsTheUsersOnlyWithThePlaceholder)
{
    const QString defaultWithX = NoteTemplate::filled(NoteTemplate::defaultTemplate(), QStringLiteral("X"));
    // A template file counts only if it holds the whole placeholder, and then every occurrence is
    // replaced; a file with a broken placeholder falls back to the default.
    const QList<TemplateCase> cases = {
        {"none", std::nullopt, defaultWithX},
        {"with placeholder twice", "<p>%%MARKDOWN%%</p><div>%%MARKDOWN%%</div>", "<p>X</p><div>X</div>"},
        {"without placeholder", "<p>%%MARKDOWN</p>", defaultWithX},
    };
    for (const TemplateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed for each case so the file of one case cannot leak into the next, above all into
        // "none".
        QFile::remove(NoteTemplate::userTemplatePath());
        if (c.userTemplate)
            writeUserTemplate(*c.userTemplate);
        EXPECT_EQ(NoteTemplate::filled(NoteTemplate::current(), QStringLiteral("X")), c.filledWithX);
    }
}

}
