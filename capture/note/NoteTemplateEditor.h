#pragma once

#include "platform/desktop/Alert.h"
#include "platform/process/WebWindowsClient.h"

#include <QObject>
#include <QTimer>

class QWidget;

// The note template's editor and preview, a window of the web-windows program kept above the composer. The preview
// follows the text 0.2 s after the last change; Save keeps only a template with the placeholder.
class NoteTemplateEditor : public QObject
{
    Q_OBJECT
public:
    explicit NoteTemplateEditor(QWidget *window);

    void open();
    void open(const QString &text);

    static constexpr int previewDelayMs = 200;

private:
    void schedulePreview(const QString &text);
    void updatePreview(const QString &text);
    void save(const QString &text);
    void reopenAfter(const AlertRequest &alert, const QString &text);

    QWidget *m_window;
    WebWindowsClient m_client;
    QTimer m_previewTimer;
    QString m_pendingPreview;
};
