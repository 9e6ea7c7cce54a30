#include "capture/AnnotationApplication.h"
#include "capture/CaptureSettings.h"
#include "capture/CaptureStrings.h"

#include <array>

namespace Annotation = CaptureStrings::Annotation;

namespace {

AnnotationApplication imageApplication()
{
    return {QStringLiteral("xdg-open"),
            Annotation::defaultImageApplication,
            CaptureSettings::previewHintShown,
            Annotation::imageHintMessage,
            Annotation::imageHintText + Annotation::hintClosing,
            Annotation::imageFailureMessage,
            Annotation::imageFailureText};
}

// The programs a Mac's stored choice names, which drop a PNG icon or the image itself on Ferrywing.
AnnotationApplication iconDropper(const QString &program, const QString &name, const Setting<bool> &hintShown,
                                  const QString &iconPlace)
{
    return {program,
            name,
            hintShown,
            Annotation::iconHintMessage.arg(QStringLiteral("%1"), iconPlace),
            Annotation::iconHintText.arg(QStringLiteral("%1"), iconPlace) + Annotation::hintClosing,
            Annotation::failureMessage,
            Annotation::failureText.arg(QStringLiteral("%1"), program)};
}

AnnotationApplication annotate()
{
    return {QStringLiteral("annotate"),
            QStringLiteral("Annotate"),
            CaptureSettings::annotateHintShown,
            Annotation::altDragHintMessage,
            Annotation::altDragHintText + Annotation::hintClosing,
            Annotation::failureMessage,
            Annotation::failureText.arg(QStringLiteral("%1"), QStringLiteral("annotate"))};
}

}

std::optional<AnnotationApplication> AnnotationApplication::forSetting(qint64 annotateApp)
{
    static const std::array<AnnotationApplication, 4> applications{
        imageApplication(),
        iconDropper(QStringLiteral("skitch"), QStringLiteral("Skitch"), CaptureSettings::skitchHintShown,
                    Annotation::skitchIconPlace),
        iconDropper(QStringLiteral("napkin"), QStringLiteral("Napkin"), CaptureSettings::napkinHintShown,
                    Annotation::napkinIconPlace),
        annotate()};
    if (annotateApp < 1 || annotateApp > static_cast<qint64>(applications.size()))
        return std::nullopt;
    return applications[static_cast<std::size_t>(annotateApp - 1)];
}
