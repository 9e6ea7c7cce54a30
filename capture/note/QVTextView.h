#pragma once

#include <QPlainTextEdit>

// The note's text: Return starts a new line, Shift+Return asks for the upload instead.
class QVTextView : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;

signals:
    void uploadRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
