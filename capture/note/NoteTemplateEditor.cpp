/*
 * Edits the note template in a window of its own, driven through a WebWindowsClient, and previews
 * the template filled with a sample note. open() sends the text with the window's options and
 * shows a first preview at once. Each edit restarts a single-shot timer, and only the latest text
 * is previewed when it fires. A save from the window stops any pending preview, checks the
 * template and writes it to the user template path. On a refusal or a write error an alert is
 * shown, and any answer to it reopens the editor with the unsaved text.
 */
#include "capture/note/NoteTemplateEditor.h"

#include "capture/CaptureStrings.h"
#include "capture/note/NoteTemplate.h"
#include "platform/desktop/Alert.h"
#include "platform/files/PrivateFiles.h"
#include "platform/base/Log.h"
#include "platform/process/WebWindowsProtocol.h"

#include <QWidget>

namespace Protocol = WebWindowsProtocol;

namespace {

// Every request this editor sends to the client carries this id.
const QString windowId = QStringLiteral("noteTemplate");

}

// The editor is a QObject child of the window, so it is deleted with it.
NoteTemplateEditor::NoteTemplateEditor(QWidget *window) : QObject(window), m_window(window)
{
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(previewDelayMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] { updatePreview(m_pendingPreview); });
    connect(&m_client, &WebWindowsClient::edited, this, [this](const QString &, const QString &text) {
        schedulePreview(text);
    });
    connect(&m_client, &WebWindowsClient::saved, this, [this](const QString &, const QString &text) { save(text); });
    // Closing the window drops a preview still waiting on the timer.
    connect(&m_client, &WebWindowsClient::closed, &m_previewTimer, &QTimer::stop);
    connect(&m_client, &WebWindowsClient::failed, this, [](const QString &message) {
        Alert::show({QObject::tr("Unable to open the template editor"), message});
    });
}

void NoteTemplateEditor::open()
{
    open(NoteTemplate::current());
}

// The page is shown only after the window has turned scripts and outside requests off.
void NoteTemplateEditor::open(const QString &text)
{
    // The native id of the owner window is sent only while that window is visible, so the editor
    // can be kept above it; 0 is sent otherwise.
    m_client.open(windowId, {{Protocol::title, tr("Note Template")},
                             {Protocol::text, text},
                             {Protocol::language, QStringLiteral("html")},
                             {Protocol::note, tr("The note replaces every %1.").arg(CaptureStrings::markdownPlaceholder)},
                             {Protocol::offline, true},
                             {Protocol::transientFor, m_window->isVisible() ? double(m_window->winId()) : 0.0}});
    // The first preview is sent at once rather than after the delay.
    updatePreview(text);
}

void NoteTemplateEditor::schedulePreview(const QString &text)
{
    m_pendingPreview = text;
    // Restarting a running single-shot timer pushes the preview back: edits at 0, 100 and 250 ms
    // give one preview at 450 ms, of the text typed at 250 ms.
    m_previewTimer.start();
}

void NoteTemplateEditor::updatePreview(const QString &text)
{
    m_client.showPreview(windowId, NoteTemplate::filled(text, NoteTemplate::previewSample));
}

// A template that cannot be kept comes back in the editor, so no edit is lost.
void NoteTemplateEditor::save(const QString &text)
{
    // A preview still waiting is dropped, so it does not fire after the save has been handled.
    m_previewTimer.stop();
    if (!NoteTemplate::isUsable(text)) {
        FW_LOG_ERROR(QStringLiteral("User template does not contain required placeholder %%MARKDOWN%%"));
        reopenAfter({QStringLiteral("Your template does not contain the required placeholder '%%MARKDOWN%%'. Please "
                                    "add it to the desired position in your HTML in order to save the template."),
                     QString()},
                    text);
        return;
    }
    QString error;
    if (!PrivateFiles::write(NoteTemplate::userTemplatePath(), text.toUtf8(), &error))
        reopenAfter({tr("The template could not be saved."), error}, text);
}

// Back in the editor once the user has read why.
void NoteTemplateEditor::reopenAfter(const AlertRequest &alert, const QString &text)
{
    // The button index of the answer is ignored: any answer reopens the editor with the same text.
    Alert::ask(alert, [this, text](int) { open(text); }, this);
}
