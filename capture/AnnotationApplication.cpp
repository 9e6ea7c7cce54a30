#include "capture/AnnotationApplication.h"
#include "capture/CaptureSettings.h"


#include <array>

namespace {

const QString hintClosing = QStringLiteral("\n\nWe won't show this message again.");

AnnotationApplication preview()
{
    return {QStringLiteral("xdg-open"),
            CaptureSettings::previewHintShown,
            QStringLiteral("Use Preview.app to annotate your screenshot and use the Share Extension to upload it!"),
            QStringLiteral("You have selected to use Preview.app for screenshot annotation. Just edit the image as usual "
                           "with Preview.app and use the Share Extension to upload it when you're done!")
                + hintClosing,
            QStringLiteral("Failed to launch Preview.app"),
            QStringLiteral("You have selected to use Preview.app for screenshot annotation, however Ferrywing failed to "
                           "launch Preview.app on your Linux computer. Please make sure Preview.app (xdg-open) has not "
                           "been removed from this computer or contact Ferrywing Support.")};
}

AnnotationApplication skitch()
{
    return {QStringLiteral("skitch"),
            CaptureSettings::skitchHintShown,
            QStringLiteral("Use Skitch.app to annotate your screenshot and drag the PNG icon at the bottom of the window "
                           "to Ferrywing when you're done!"),
            QStringLiteral("You have selected to use Skitch.app for screenshot annotation. Just edit the image as usual "
                           "with Skitch.app and drag the PNG icon at the bottom of the window to the Ferrywing menu bar "
                           "icon when you're done.")
                + hintClosing,
            QStringLiteral("Failed to launch Skitch"),
            QStringLiteral("You have selected to use Skitch.app for screenshot annotation, however Ferrywing failed to "
                           "launch Skitch.app on your Linux computer. Please make sure Skitch.app (skitch) is correctly "
                           "installed on this computer or contact Ferrywing Support.")};
}

AnnotationApplication napkin()
{
    return {QStringLiteral("napkin"),
            CaptureSettings::napkinHintShown,
            QStringLiteral("Use Napkin.app to annotate your screenshot and drag the PNG icon at the top right of the "
                           "window to Ferrywing when you're done!"),
            QStringLiteral("You have selected to use Napkin.app for screenshot annotation. Just edit the image as usual "
                           "with Napkin.app and drag the PNG icon at the top right of the window to the Ferrywing menu "
                           "bar icon when you're done (or use the Share Extension).")
                + hintClosing,
            QStringLiteral("Failed to launch Napkin"),
            QStringLiteral("You have selected to use Napkin.app for screenshot annotation, however Ferrywing failed to "
                           "launch Napkin.app on your Linux computer. Please make sure Napkin.app (napkin) is correctly "
                           "installed on this computer or contact Ferrywing Support.")};
}

AnnotationApplication annotate()
{
    return {QStringLiteral("annotate"),
            CaptureSettings::annotateHintShown,
            QStringLiteral("Use Annotate.app to annotate your screenshot, hold Alt to drag the image to Ferrywing "
                           "when you're done!"),
            QStringLiteral("You have selected to use Annotate.app for screenshot annotation. Just edit the image as "
                           "usual with Annotate.app. When you're done, hold Alt and drag the image to the "
                           "Ferrywing menu bar icon.")
                + hintClosing,
            QStringLiteral("Failed to launch Annotate"),
            QStringLiteral("You have selected to use Annotate.app for screenshot annotation, however Ferrywing failed to "
                           "launch Annotate.app on your Linux computer. Please make sure Annotate.app (annotate) is "
                           "correctly installed on this computer or contact Ferrywing Support.")};
}

}

std::optional<AnnotationApplication> AnnotationApplication::forSetting(qint64 annotateApp)
{
    static const std::array<AnnotationApplication, 4> applications{preview(), skitch(), napkin(), annotate()};
    if (annotateApp < 1 || annotateApp > static_cast<qint64>(applications.size()))
        return std::nullopt;
    return applications[static_cast<std::size_t>(annotateApp - 1)];
}
