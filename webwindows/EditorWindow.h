#pragma once

#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <memory>

class HtmlEditor;
class LocalFileGuard;
class QWebEngineView;

// One window of the program: a web preview, with a code editor beside it and Save and Cancel buttons when the
// client gives a text to edit. Closing the window any other way than Save counts as Cancel.
class EditorWindow : public QWidget
{
    Q_OBJECT
public:
    // The fields of an "open" command.
    explicit EditorWindow(const QJsonObject &options);
    ~EditorWindow() override;

    void showPreview(const QString &html);
    QWebEngineView *preview() const;
    HtmlEditor *editor() const;  // null in a window without one

signals:
    void edited(const QString &text);
    void saved(const QString &text);
    void closedWithoutSaving();
    void previewLoaded(bool ok);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildEditorSide(const QJsonObject &options);
    void save();
    void stayAbove(qulonglong nativeId);

    QWebEngineView *m_preview = nullptr;
    HtmlEditor *m_editor = nullptr;
    QUrl m_baseUrl;
    LocalFileGuard *m_fileGuard = nullptr;
    std::unique_ptr<QTemporaryDir> m_largePages;
    bool m_saved = false;
};
