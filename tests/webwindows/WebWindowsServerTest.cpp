/*
 * Drives WebWindowsServer in process by handing it protocol commands directly, then inspects the
 * application's top-level widgets. It opens windows of each kind, hides one by hand and moves
 * another. It then checks that a hide command takes every shown window out of sight, and that show
 * brings back exactly the windows shown before, at the same places.
 */
#include "platform/process/WebWindowsProtocol.h"
#include "tests/support/WebEngineSandbox.h"
#include "webwindows/CommandChannel.h"
#include "webwindows/WebWindowsServer.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

namespace Protocol = WebWindowsProtocol;

namespace {

// The program's shown windows, by title, with where they are.
QMap<QString, QRect> shownWindows()
{
    // Keyed by title, so two shown windows with the same title would count as one.
    QMap<QString, QRect> shown;
    for (const QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            shown.insert(window->windowTitle(), window->geometry());
    }
    return shown;
}

// While the tray program records the screen, every window of this program, of each kind, is out of sight; the same
// ones come back where they were, and one the user had closed stays closed.
TEST(WebWindowsServerTest, hideTakesEveryWindowOutOfSightUntilShowBringsItBack)
{
    allowWebEngineAsRoot();
    // Declared before the server, so it is destroyed after it.
    CommandChannel channel;
    WebWindowsServer server(channel);
    server.handle({{Protocol::command, Protocol::open},
                   {Protocol::window, "editor#1"},
                   {Protocol::title, "Note Template"},
                   {Protocol::text, "<p>%%MARKDOWN%%</p>"},
                   {Protocol::html, "<p>x</p>"},
                   {Protocol::offline, true}});
    server.handle({{Protocol::command, Protocol::open},
                   {Protocol::window, "preview#2"},
                   {Protocol::title, "Landing page preview"},
                   {Protocol::html, "<p>y</p>"},
                   {Protocol::offline, true}});
    // A sign-in window takes a kind, an address and a site root instead of html. Its shown title
    // is not given here and comes from the window itself.
    server.handle({{Protocol::command, Protocol::open},
                   {Protocol::window, "signIn#3"},
                   {Protocol::kind, Protocol::signIn},
                   {Protocol::url, "about:blank"},
                   {Protocol::siteRoot, "https://cloud.example/"}});
    server.handle({{Protocol::command, Protocol::open},
                   {Protocol::window, "closed#4"},
                   {Protocol::title, "Closed"},
                   {Protocol::html, "<p>z</p>"},
                   {Protocol::offline, true}});
    // Stands for a window the user closed before the recording; show must not bring it back.
    server.window("closed#4")->hide();
    // A moved window checks that show restores its position rather than a default one.
    server.window("preview#2")->move(40, 30);
    const QMap<QString, QRect> before = shownWindows();
    // QMap keys come out sorted, so the list is in title order.
    ASSERT_EQ(before.keys(), QStringList({"Ferrywing Cloud", "Landing page preview", "Note Template"}));

    server.handle({{Protocol::command, Protocol::hide}});
    EXPECT_TRUE(shownWindows().isEmpty());

    server.handle({{Protocol::command, Protocol::show}});
    EXPECT_EQ(shownWindows(), before);
    // A second show with nothing hidden must change nothing.
    server.handle({{Protocol::command, Protocol::show}});
    EXPECT_EQ(shownWindows(), before);
    // Closes every window, so none stays open past the test.
    for (QWidget *window : QApplication::topLevelWidgets())
        window->close();
}

}  // namespace
