/*
 * Builds the Compose Note window from a text view, a Markdown check box, a Template button that is
 * enabled only while Markdown is checked, and an Upload button. Upload, from the button or
 * Shift+Return, writes the note to a randomly named file in the temporary folder, either as UTF-8
 * plain text or as an HTML page made from the current note template. It then hands that file to a
 * new upload engine that removes it afterwards. The Markdown choice is stored inverted as the
 * plaintextNotes setting and read again on each upload. registerWith installs a factory whose
 * windows each wrap a composer of their own.
 */
#include "capture/note/QVComposeNoteWindowController.h"

#include "capture/CaptureSettings.h"
#include "capture/CaptureStrings.h"
#include "capture/note/NoteTemplate.h"
#include "capture/note/NoteTemplateEditor.h"
#include "capture/note/QVTextView.h"
#include "core/app/QVAppDelegate.h"
#include "core/app/QVWindowController.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/files/FileLocations.h"
#include "platform/files/PrivateFiles.h"
#include "platform/plist/UserDefaults.h"
#include "upload/items/MarkdownPage.h"
#include "upload/naming/RemoteNaming.h"
#include "upload/engine/UploadEngine.h"

#include <QCheckBox>
#include <QDir>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Length of the random part of each note's file name.
constexpr int randomCharacters = 10;

// The delegate keeps the composer for the rest of the process.
class ComposeNoteWindow : public QVWindowController
{
public:
    void showWindow() override { m_controller.showWindow(); }

private:
    QVComposeNoteWindowController m_controller;
};

}

// The widgets made here without a parent become children of this window once the layout below
// holds them.
QVComposeNoteWindowController::QVComposeNoteWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window), m_textView(new QVTextView), m_markdownButton(new QCheckBox(tr("Markdown"))),
      m_templateButton(new QPushButton(tr("Template..."))), m_templateEditor(new NoteTemplateEditor(this))
{
    setObjectName(QStringLiteral("QVComposeNoteWindow"));
    setWindowTitle(tr("Compose Note"));
    resize(480, 360);
    m_textView->setObjectName(QStringLiteral("textView"));
    m_textView->setPlaceholderText(tr("Type your note. Shift+Return uploads it."));
    m_markdownButton->setObjectName(QStringLiteral("markdownButton"));
    m_templateButton->setObjectName(QStringLiteral("templateButton"));
    auto *upload = new QPushButton(tr("Upload"));
    upload->setObjectName(QStringLiteral("uploadButton"));
    upload->setToolTip(tr("Upload the note (Shift+Return)"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_markdownButton);
    buttons->addWidget(m_templateButton);
    buttons->addStretch(1);
    buttons->addWidget(upload);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_textView, 1);
    layout->addLayout(buttons);

    // The box shows the inverse of plaintextNotes: the setting on means Markdown off. It is set
    // before the toggled connection below, so this does not write the setting back.
    m_markdownButton->setChecked(!SecureDefaults::shared().value(CaptureSettings::plaintextNotes));
    // No toggled signal reaches the Template button for the initial state, so it is matched here.
    updateTemplateButton();
    connect(m_textView, &QVTextView::uploadRequested, this, &QVComposeNoteWindowController::upload);
    connect(upload, &QPushButton::clicked, this, &QVComposeNoteWindowController::upload);
    connect(m_markdownButton, &QCheckBox::toggled, this, &QVComposeNoteWindowController::markdownAction);
    connect(m_templateButton, &QPushButton::clicked, this, &QVComposeNoteWindowController::templateAction);
    // Closing keeps the text for the next opening.
    connect(new QShortcut(QKeySequence::Cancel, this), &QShortcut::activated, this, &QWidget::close);
}

void QVComposeNoteWindowController::registerWith(QVAppDelegate &delegate)
{
    // Each call of the factory makes a new wrapper, with a composer of its own.
    delegate.setWindowFactory(QVAppDelegate::Window::ComposeNote, [] { return std::make_unique<ComposeNoteWindow>(); });
}

void QVComposeNoteWindowController::showWindow()
{
    // raise and activateWindow bring a window that is already open to the front and give it the
    // keyboard; the text view then gets the focus.
    show();
    raise();
    activateWindow();
    m_textView->setFocus();
}

// A note that cannot be written stays in the window, and nothing is uploaded.
void QVComposeNoteWindowController::upload()
{
    const QString text = m_textView->toPlainText();
    // Only a text with no characters at all is refused; a note of spaces or newlines is still
    // uploaded.
    if (text.isEmpty()) {
        Alert::show({QStringLiteral("You cannot upload an empty note."), QString()});
        return;
    }
    const auto [bytes, extension] = noteFile(text);
    // The private temporary folder; the engine removes the note when its upload ends, whichever way.
    const QString folder = FileLocations::temporaryDirectory();
    // The name is made from the folder, 10 random characters and the extension that noteFile
    // chose.
    const QString path = CaptureStrings::noteFileFormat.arg(
        QDir(folder).path(), RemoteNaming::genRandStringLength(randomCharacters), extension);
    // The alert shows this message when the folder is empty, since write is then skipped by the
    // short-circuit.
    QString error = QStringLiteral("The temporary folder could not be made.");
    if (folder.isEmpty() || !PrivateFiles::write(path, bytes, &error)) {
        Alert::show({tr("The note could not be written."), error});
        return;
    }
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setDeleteZipAfterUpload(path);
    engine->upload(path);
    // Clearing before closing means the next opening starts empty, unlike a close with Escape,
    // which keeps the text.
    m_textView->clear();
    close();
}

std::pair<QByteArray, QString> QVComposeNoteWindowController::noteFile(const QString &text) const
{
    // A plain-text note is its UTF-8 bytes. Otherwise the note is rendered from Markdown to HTML
    // and placed into the current template.
    if (SecureDefaults::shared().value(CaptureSettings::plaintextNotes))
        return {text.toUtf8(), CaptureStrings::txtExtension};
    const QString page = NoteTemplate::filled(NoteTemplate::current(), QString::fromUtf8(MarkdownPage::html(text)));
    return {page.toUtf8(), CaptureStrings::htmlExtension};
}

void QVComposeNoteWindowController::markdownAction(bool markdown)
{
    SecureDefaults &settings = SecureDefaults::shared();
    // The setting is stored inverted and synchronized at once, so the next upload and the next
    // window read the new choice.
    settings.setValue(CaptureSettings::plaintextNotes, !markdown);
    settings.defaults().synchronize();
    updateTemplateButton();
}

void QVComposeNoteWindowController::updateTemplateButton()
{
    // Plain-text notes never go through the template, so editing it is offered only for Markdown.
    m_templateButton->setEnabled(m_markdownButton->isChecked());
}

void QVComposeNoteWindowController::templateAction()
{
    m_templateEditor->open();
}

QVTextView *QVComposeNoteWindowController::textView() const
{
    return m_textView;
}
