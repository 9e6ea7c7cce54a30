#pragma once

#include <QWidget>

class NoteTemplateEditor;
class QAbstractButton;
class QCheckBox;
class QVAppDelegate;
class QVTextView;

// The note composer: a text uploaded as a file with Shift+Return or Upload, as plain text or, from Markdown, as an
// HTML page made from the note template.
class QVComposeNoteWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit QVComposeNoteWindowController(QWidget *parent = nullptr);

    // Lets the delegate's composeNote open the one composer window.
    static void registerWith(QVAppDelegate &delegate);

    void showWindow();
    void upload();
    void markdownAction(bool markdown);
    void templateAction();

    QVTextView *textView() const;

private:
    void updateTemplateButton();
    // The note as the file to upload holds it, and the file's extension.
    std::pair<QByteArray, QString> noteFile(const QString &text) const;

    QVTextView *m_textView;
    QCheckBox *m_markdownButton;
    QAbstractButton *m_templateButton;
    NoteTemplateEditor *m_templateEditor;
};
