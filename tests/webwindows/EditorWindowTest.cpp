/*
 * Drives an EditorWindow in process: typing into its editor, ending it by save, cancel or close,
 * and loading HTML into its web preview. The fixture's helpers turn the page's asynchronous
 * callbacks into plain return values. They spin the event loop with QTest::qWaitFor until the
 * callback has set a flag, giving up after patienceMs. allowWebEngineAsRoot runs before each test,
 * ahead of any web view being built.
 */
#include "platform/process/WebWindowsProtocol.h"
#include "tests/support/Patience.h"
#include "tests/support/WebEngineSandbox.h"
#include "webwindows/EditorWindow.h"
#include "webwindows/HtmlEditor.h"

#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace Protocol = WebWindowsProtocol;

namespace {

class EditorWindowTest : public testing::Test
{
protected:
    void SetUp() override { allowWebEngineAsRoot(); }

    static QJsonObject editorOptions(const QString &text)
    {
        // The html differs from the text, so a test can tell what the preview shows from what the
        // editor holds.
        return {{Protocol::title, "Custom landing page"}, {Protocol::text, text}, {Protocol::html, "<p>first</p>"},
                {Protocol::saveTitle, "Save & close"}, {Protocol::cancelTitle, "Cancel"}};
    }

    static QString pageHtml(EditorWindow &window)
    {
        QString html;
        bool done = false;
        // The callback writes html and done by reference, and the wait below keeps this frame
        // alive until it has run.
        window.preview()->page()->toHtml([&](const QString &result) {
            html = result;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, patienceMs));
        return html;
    }

    static QVariant evaluate(EditorWindow &window, const QString &script)
    {
        QVariant value;
        bool done = false;
        window.preview()->page()->runJavaScript(script, [&](const QVariant &result) {
            value = result;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, patienceMs));
        return value;
    }

    static bool waitForLoad(QSignalSpy &loads, int count)
    {
        // Counts signals received so far instead of waiting for a new one, so a load that finished
        // before the call still counts. The last load's first argument says whether that load
        // succeeded.
        return QTest::qWaitFor([&] { return loads.count() >= count; }, patienceMs) && loads.last().at(0).toBool();
    }
};


TEST_F(EditorWindowTest, eachKeystrokeReportsTheWholeText)
{
    EditorWindow window(editorOptions("<p>"));
    QSignalSpy edits(&window, &EditorWindow::edited);
    window.show();
    window.editor()->setCursorPosition(0, 3);
    window.editor()->setFocus();
    QTest::keyClicks(window.editor(), "abc");
    // One edited signal per key, each carrying the whole text rather than the change.
    ASSERT_EQ(edits.count(), 3);
    EXPECT_EQ(edits.at(0).at(0).toString(), "<p>a");
    EXPECT_EQ(edits.at(2).at(0).toString(), "<p>abc");
}

TEST_F(EditorWindowTest, onlySaveHandsTheTextBack)
{
    struct Case
    {
        const char *how;
        std::function<void(EditorWindow &)> end;
        bool saved;
    };
    const Case cases[] = {
        {"save", [](EditorWindow &w) { w.findChild<QPushButton *>("saveButton")->click(); }, true},
        {"cancel", [](EditorWindow &w) { w.findChild<QPushButton *>("cancelButton")->click(); }, false},
        {"window closed", [](EditorWindow &w) { w.close(); }, false},
    };
    for (const Case &c : cases) {
        // Allocated on the heap because ending the window is expected to delete it, which the
        // destroyed spy checks.
        auto *window = new EditorWindow(editorOptions("<h1>mine</h1>"));
        QSignalSpy saves(window, &EditorWindow::saved);
        QSignalSpy closes(window, &EditorWindow::closedWithoutSaving);
        QSignalSpy destroyed(window, &QObject::destroyed);
        window->show();
        // Qt reads a single '&' in button text as a mnemonic marker, so a literal '&' is stored
        // doubled.
        EXPECT_EQ(window->findChild<QPushButton *>("saveButton")->text(), "Save && close") << c.how;
        c.end(*window);
        EXPECT_EQ(saves.count(), c.saved ? 1 : 0) << c.how;
        if (c.saved) {
            EXPECT_EQ(saves.at(0).at(0).toString(), "<h1>mine</h1>") << c.how;
        }
        // Exactly one of saved and closedWithoutSaving fires for each way of ending the window.
        EXPECT_EQ(closes.count(), c.saved ? 0 : 1) << c.how;
        EXPECT_TRUE(QTest::qWaitFor([&] { return destroyed.count() == 1; }, patienceMs)) << c.how;
    }
}

TEST_F(EditorWindowTest, previewShowsPagesOfAnySizeAndLocalImages)
{
    const QString image = QDir::temp().filePath("webwindows-test-sample.png");
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(image));
    struct Case
    {
        const char *what;
        QString html;
        QString expected;  // in the page's markup
    };
    const QString big = QString(3 * 1024 * 1024, 'x');
    const Case cases[] = {
        {"small page", "<p id=\"p\">Gr\u00fc\u00dfe</p>", "Gr\u00fc\u00dfe"},
        // Beyond the 2 MB that a page given inline can have.
        {"large page", "<p>" + big + "</p><p id=\"end\">end</p>", "<p id=\"end\">end</p>"},
    };
    QJsonObject options = editorOptions(QString());
    // Gives the preview a file base address in the temp folder, where the sample image is written.
    options.insert(Protocol::baseUrl, QUrl::fromLocalFile(QDir::tempPath() + "/").toString());
    EditorWindow window(options);
    QSignalSpy loads(&window, &EditorWindow::previewLoaded);
    window.show();
    // The window loads its starting html when shown. Waiting for that load first keeps it from
    // being counted for the first case.
    ASSERT_TRUE(waitForLoad(loads, 1));
    for (const Case &c : cases) {
        // Counting from the current total makes each case wait for its own load, not an earlier
        // one.
        const int before = loads.count();
        window.showPreview(c.html);
        ASSERT_TRUE(waitForLoad(loads, before + 1)) << c.what;
        EXPECT_TRUE(pageHtml(window).contains(c.expected)) << c.what;
    }

    // The sample image of a landing page is a local file; its scripts still cannot read local files.
    window.showPreview("<img id=\"sample\" src=\"file://" + image + "\">");
    ASSERT_TRUE(waitForLoad(loads, loads.count() + 1));
    // naturalWidth is 40 only if the image actually loaded; an image that was blocked reports 0.
    EXPECT_EQ(evaluate(window, "document.getElementById('sample').naturalWidth").toInt(), 40);
    // A synchronous request to a local file either throws or returns the file's text. "refused" is
    // the value of the catch branch.
    const QString read = "var r = new XMLHttpRequest(); try { r.open('GET', 'file:///etc/hostname', false); r.send(); "
                         "r.responseText } catch (e) { 'refused' }";
    EXPECT_EQ(evaluate(window, read).toString(), "refused");
}

}  // namespace
