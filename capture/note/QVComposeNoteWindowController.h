#pragma once

#include <QWidget>

#include <memory>

class NoteTemplateEditor;
class QAbstractButton;
class QCheckBox;
class QVTextView;
class QVWindowController;

// The note composer: a text uploaded as a file with Shift+Return or Upload, as plain text or, from Markdown, as an
// HTML page made from the note template.
class QVComposeNoteWindowController : public QWidget
{
    Q_OBJECT
public:
    explicit QVComposeNoteWindowController(QWidget *parent = nullptr);

    // The one composer window that composeNote opens, made on its first opening.
    static std::unique_ptr<QVWindowController> makeWindow();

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
