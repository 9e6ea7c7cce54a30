#include "platform/process/WebWindowsProtocol.h"
#include "tests/support/Patience.h"
#include "tests/support/WebEngineSandbox.h"
#include "webwindows/EditorWindow.h"

#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <gtest/gtest.h>

namespace Protocol = WebWindowsProtocol;

// An offline preview, as the note template's, runs none of the page's scripts and asks no server for anything;
// the same page in a window that is not offline does both, which shows the check can see them.
TEST(OfflinePreviewTest, RunsNoScriptsAndLoadsNothingFromTheNetwork)
{
    allowWebEngineAsRoot();
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        // The script comes before the style sheet, which would hold it back while the server keeps silent.
        const QString page = QStringLiteral("<html><head><title>page</title>"
                                            "<script>document.title = 'script ran';</script>"
                                            "<link rel=\"stylesheet\" href=\"http://127.0.0.1:%1/style.css\">"
                                            "</head><body><img src=\"http://127.0.0.1:%1/picture.png\"></body></html>")
                                 .arg(server.serverPort());
        EditorWindow window({{Protocol::title, "Note Template"}, {Protocol::text, page}, {Protocol::offline, offline}});
        window.show();
        window.showPreview(page);
        const auto title = [&window] { return window.preview()->page()->title(); };
        ASSERT_TRUE(QTest::qWaitFor([&] { return title() == "page" || title() == "script ran"; }, patienceMs));
        // Online the page reaches the server and its script runs; offline neither comes within half a second.
        (void)QTest::qWaitFor([&] { return server.hasPendingConnections() && title() == "script ran"; },
                              offline ? 500 : 30000);
        EXPECT_EQ(server.hasPendingConnections(), !offline);
        EXPECT_EQ(title() == "script ran", !offline);
    }
}
