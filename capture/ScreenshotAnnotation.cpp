/*
 * Sends a saved screenshot to whatever "annotate_app" names. open() first closes the popover, then
 * either passes the image and path to the opener installed through setEditorOpener, or looks up an
 * AnnotationApplication for the setting and starts it, detached or through a desktop entry. Every
 * failure ends in an alert rather than a return value. After the first successful launch of an
 * outside application, that application's hint is shown once, and the settings remember that it
 * was shown.
 */
#include "capture/ScreenshotAnnotation.h"

#include "capture/AnnotationApplication.h"
#include "capture/CaptureSettings.h"
#include "core/CoreEvents.h"
#include "core/SecureDefaults.h"
#include "platform/desktop/Alert.h"
#include "platform/desktop/DesktopApplications.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"

#include <QProcess>

namespace {

// The value of "annotate_app" that opensBuiltInEditor() compares against.
constexpr qint64 builtInEditor = 0;
// The item that stands for the desktop application chosen among those that open images.
constexpr qint64 imageApplication = 1;

// The name the desktop shows for the chosen program; its entry's id when the desktop no longer lists it.
QString applicationName(const QString &desktopEntry)
{
    // Searches the applications registered for PNG images in order; the first whose id matches
    // gives the name.
    for (const DesktopApplications::Application &application :
         DesktopApplications::forMimeType(QStringLiteral("image/png"))) {
        if (application.id == desktopEntry)
            return application.name;
    }
    return desktopEntry;
}

}

bool ScreenshotAnnotation::opensBuiltInEditor()
{
    return SecureDefaults::shared().value(CaptureSettings::annotateApp) == builtInEditor;
}

void ScreenshotAnnotation::setEditorOpener(EditorOpener opener)
{
    m_editorOpener = std::move(opener);
}

void ScreenshotAnnotation::open(const QImage &image, const QString &path)
{
    FW_LOG_INFO(QStringLiteral("opening Screenshot Editor for captured screenshot"));
    CoreEvents::closePopover();
    if (opensBuiltInEditor()) {
        openInEditor(image, path);
        return;
    }
    // The setting is read a second time here. forSetting decides which other values have an
    // application; for the rest it returns nothing, which leads to the alert below.
    const qint64 annotateApp = SecureDefaults::shared().value(CaptureSettings::annotateApp);
    if (const std::optional<AnnotationApplication> application = AnnotationApplication::forSetting(annotateApp)) {
        // Only item 1 uses the stored desktop entry. Example: annotate_app 1 with a stored entry
        // goes to DesktopApplications::open; annotate_app 2 gets an empty entry, so openWith
        // starts the application's own program.
        const QString desktopEntry = annotateApp == imageApplication
            ? SecureDefaults::shared().value(CaptureSettings::annotateDesktopEntry)
            : QString();
        openWith(*application, path, desktopEntry);
        return;
    }
    Alert::show({QStringLiteral("Unable to launch app"),
                 QStringLiteral("Ferrywing was unable to launch the selected app for screenshot annotation. Please "
                                "verify your settings and try again.")});
}

void ScreenshotAnnotation::openInEditor(const QImage &image, const QString &path)
{
    // With no opener installed there is no editor to show, and the user is told to choose another
    // app instead.
    if (m_editorOpener) {
        m_editorOpener(image, path);
        return;
    }
    Alert::show({QStringLiteral("Unable to open the annotation editor"),
                 QStringLiteral("This version of Ferrywing has no built-in annotation editor. Please choose another "
                                "app for screenshot annotation in the Screenshots preferences.")});
}

void ScreenshotAnnotation::openWith(const AnnotationApplication &application, const QString &path,
                                    const QString &desktopEntry)
{
    // An empty entry also covers item 1 when no entry was ever stored; that case falls back to the
    // application's program.
    const bool started = desktopEntry.isEmpty() ? QProcess::startDetached(application.program, {path})
                                                : DesktopApplications::open(desktopEntry, path);
    // The name fills %1 in both the failure texts and the hint texts, so it is worked out before
    // the branch.
    const QString name = desktopEntry.isEmpty() ? application.name : applicationName(desktopEntry);
    if (!started) {
        Alert::show({application.failureMessage.arg(name), application.failureText.arg(name)});
        return;
    }
    SecureDefaults &settings = SecureDefaults::shared();
    if (settings.value(application.hintShown))
        return;
    // Marked as seen when shown, so a second screenshot opened before the answer does not show it again.
    settings.setValue(application.hintShown, true);
    // Writes the flag out at once, so it persists even if the process ends before the settings are
    // saved by other means.
    settings.defaults().synchronize();
    Alert::show({application.hintMessage.arg(name), application.hintText.arg(name), {QStringLiteral("Got it!")}});
}
