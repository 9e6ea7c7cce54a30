#pragma once

#include <QString>

// What the web-windows program and its client say to each other: one JSON object per line, commands on the
// program's standard input, events on its standard output. Every window has an id of the client's choosing.
namespace WebWindowsProtocol {

// Fields
inline const QString command = QStringLiteral("command");
inline const QString event = QStringLiteral("event");
inline const QString window = QStringLiteral("window");
inline const QString title = QStringLiteral("title");
inline const QString text = QStringLiteral("text");       // the editor's text; no editor when absent
inline const QString language = QStringLiteral("language");  // the editor's syntax: "html"
inline const QString html = QStringLiteral("html");       // what the preview shows
inline const QString baseUrl = QStringLiteral("baseUrl");  // a file URL the preview's pages resolve against
inline const QString note = QStringLiteral("note");       // a line under the editor; hidden when empty
inline const QString saveTitle = QStringLiteral("saveTitle");
inline const QString cancelTitle = QStringLiteral("cancelTitle");
inline const QString transientFor = QStringLiteral("transientFor");  // the native id of the window to stay above
inline const QString ok = QStringLiteral("ok");
inline const QString message = QStringLiteral("message");
inline const QString offline = QStringLiteral("offline");  // true: the preview runs no scripts and loads nothing

// Commands
inline const QString open = QStringLiteral("open");    // opens or raises a window: title, text, language, html...
inline const QString preview = QStringLiteral("preview");  // html
inline const QString close = QStringLiteral("close");
inline const QString pageHtml = QStringLiteral("pageHtml");  // asks what the preview's page holds now
inline const QString hide = QStringLiteral("hide");  // every window of the program out of sight, until "show"
inline const QString show = QStringLiteral("show");  // the windows "hide" took back, as they were

// Events
inline const QString ready = QStringLiteral("ready");
inline const QString edited = QStringLiteral("edited");  // text, after each change
inline const QString saved = QStringLiteral("saved");    // text; the window has closed
inline const QString closed = QStringLiteral("closed");  // closed without saving
inline const QString loaded = QStringLiteral("loaded");  // the preview finished loading: ok
inline const QString error = QStringLiteral("error");    // message: a command that could not be understood
inline const QString hidden = QStringLiteral("hidden");  // the windows "hide" took are out of sight
// pageHtml answers with html

// The product cloud's sign-in window
inline const QString kind = QStringLiteral("kind");  // of an "open" window: signIn, or an editor when absent
inline const QString signIn = QStringLiteral("signIn");  // opened at url; headers go to siteRoot's origin only
inline const QString url = QStringLiteral("url");
inline const QString siteRoot = QStringLiteral("siteRoot");
inline const QString headers = QStringLiteral("headers");  // header name -> value
inline const QString credentials = QStringLiteral("credentials");  // event, on Save: token, email
inline const QString token = QStringLiteral("token");
inline const QString email = QStringLiteral("email");
inline const QString cloudDelete = QStringLiteral("cloudDelete");  // event: the site asks to delete url's file

}
