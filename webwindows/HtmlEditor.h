#pragma once

#include <Qsci/qsciscintilla.h>

// The code editor of the editor windows: HTML syntax colouring on a light page, invisible characters shown, words
// completed while typing, no folding, no print margin and no dropped items.
class HtmlEditor : public QsciScintilla
{
    Q_OBJECT
public:
    explicit HtmlEditor(QWidget *parent = nullptr);
};
