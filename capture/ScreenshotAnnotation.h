#pragma once

#include <QImage>
#include <QString>

#include <functional>

struct AnnotationApplication;

// Opens a saved screenshot for annotation as "annotate_app" says: 0 the built-in editor, 1 to 4 an outside
// application (its hint once after its first launch, its alert when it cannot be started), anything else an alert.
class ScreenshotAnnotation
{
public:
    // Shows the screenshot in the built-in editor, or reloads the open editor with it.
    using EditorOpener = std::function<void(const QImage &image, const QString &path)>;

    // Whether "annotate_app" chooses the built-in editor.
    static bool opensBuiltInEditor();
    void setEditorOpener(EditorOpener opener);
    void open(const QImage &image, const QString &path);

private:
    void openInEditor(const QImage &image, const QString &path);
    // desktopEntry, when given, starts that desktop application instead of the application's program.
    static void openWith(const AnnotationApplication &application, const QString &path, const QString &desktopEntry);

    EditorOpener m_editorOpener;
};
