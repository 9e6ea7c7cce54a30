#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Markdown files turned into a small UTF-8 HTML page (GitHub-flavoured, raw HTML left out).
class MarkdownPage
{
public:
    // nullopt when the file cannot be read; the reason is logged.
    static std::optional<QByteArray> fromFile(const QString &path);
    static QByteArray fromText(const QString &markdown);
    // The HTML of the text alone, without the page around it.
    static QByteArray html(const QString &markdown);
};
