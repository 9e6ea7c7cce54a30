#pragma once

#include <QString>

// The HTML page that a Markdown note is put into: the user's "markdownNoteTemplate.html" in the
// application-support folder when it holds the placeholder, else the program's own.
class NoteTemplate
{
public:
    // Shown in the template editor's preview in place of a note.
    static const QString previewSample;

    static QString userTemplatePath();
    static QString defaultTemplate();
    // The template to use now.
    static QString current();
    static bool isUsable(const QString &page);
    // The page with the note's HTML in place of every placeholder.
    static QString filled(QString page, const QString &html);
};
