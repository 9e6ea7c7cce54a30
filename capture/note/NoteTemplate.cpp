/*
 * Supplies the HTML page a Markdown note is put into. current() prefers the user's template file
 * and falls back to the built-in page when that file is absent, unreadable or lacks the
 * placeholder, logging only the last two cases. filled() then puts the note's HTML in place of the
 * placeholder.
 */
#include "capture/note/NoteTemplate.h"

#include "capture/CaptureStrings.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"

#include <QFile>

const QString NoteTemplate::previewSample = QStringLiteral(
    "<h1>Sample Markdown Headline</h1><p>Sample Markdown Text</p><ul><li>Sample Markdown Listing</li></ul>");

QString NoteTemplate::userTemplatePath()
{
    return FileLocations::applicationSupportDirectory() + CaptureStrings::markdownNoteTemplate;
}

QString NoteTemplate::defaultTemplate()
{
    // The styles are inline, so the page needs no other file to show the note.
    return QStringLiteral(R"(<!DOCTYPE html>
<html>
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Note</title>
<style>
body { font-family: -apple-system, "Segoe UI", "Noto Sans", "DejaVu Sans", sans-serif; line-height: 1.5;
       color: #24292f; max-width: 760px; margin: 40px auto; padding: 0 20px; }
h1, h2 { border-bottom: 1px solid #d0d7de; padding-bottom: .3em; }
code, pre { font-family: "DejaVu Sans Mono", monospace; background: #f6f8fa; border-radius: 6px; }
code { padding: .2em .4em; }
pre { padding: 16px; overflow: auto; }
pre code { padding: 0; }
blockquote { color: #57606a; border-left: .25em solid #d0d7de; margin: 0; padding: 0 1em; }
table { border-collapse: collapse; }
th, td { border: 1px solid #d0d7de; padding: 6px 13px; }
a { color: #0969da; }
</style>
</head>
<body>
%%MARKDOWN%%
</body>
</html>
)");
}

QString NoteTemplate::current()
{
    const QString path = userTemplatePath();
    // A missing file is the ordinary case and is not logged.
    if (!QFile::exists(path))
        return defaultTemplate();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        FW_LOG_ERROR(QStringLiteral("Unable to read user template at %1: %2").arg(path, file.errorString()));
        return defaultTemplate();
    }
    // The file is read as UTF-8 whatever charset it declares.
    const QString page = QString::fromUtf8(file.readAll());
    // A page without the placeholder would have no place for the note.
    if (!isUsable(page)) {
        FW_LOG_ERROR(QStringLiteral("User template does not contain required placeholder %%MARKDOWN%%"));
        return defaultTemplate();
    }
    return page;
}

bool NoteTemplate::isUsable(const QString &page)
{
    return page.contains(CaptureStrings::markdownPlaceholder);
}

QString NoteTemplate::filled(QString page, const QString &html)
{
    // `page` is taken by value, so replacing in it leaves the caller's string unchanged.
    return page.replace(CaptureStrings::markdownPlaceholder, html);
}
