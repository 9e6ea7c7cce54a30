/*
 * Sets up the HTML code editor: the system fixed-width font for the lexer, line numbers, visible
 * whitespace, completion after two typed characters, UTF-8 text and no dropped items.
 */
#include "webwindows/HtmlEditor.h"

#include <Qsci/qscilexerhtml.h>

#include <QFontDatabase>

HtmlEditor::HtmlEditor(QWidget *parent) : QsciScintilla(parent)
{
    setObjectName(QStringLiteral("editor"));
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *lexer = new QsciLexerHTML(this);
    lexer->setDefaultFont(font);
    lexer->setFont(font);
    setLexer(lexer);
    setMarginLineNumbers(0, true);
    // The margin is made as wide as the sample text "00000", room for five digits.
    setMarginWidth(0, QStringLiteral("00000"));
    setWhitespaceVisibility(QsciScintilla::WsVisible);
    setAutoCompletionSource(QsciScintilla::AcsAll);
    setAutoCompletionThreshold(2);
    setFolding(QsciScintilla::NoFoldStyle);
    setEdgeMode(QsciScintilla::EdgeNone);
    setUtf8(true);
    setAcceptDrops(false);
    viewport()->setAcceptDrops(false);
}
