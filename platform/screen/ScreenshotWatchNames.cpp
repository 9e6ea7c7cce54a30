/*
 * Tells whether a file name follows a screenshot tool's naming pattern: a date-and-time stem, an
 * optional duplicate counter such as "-2", " - 2", "_2" or " (2)", and a png, jpg, jpeg or webp
 * extension, with case ignored.
 */
#include "platform/screen/ScreenshotWatchNames.h"

#include <QRegularExpression>

bool ScreenshotWatchNames::isScreenshot(const QString &fileName)
{
    // Static, so the pattern is compiled only once; the anchors require the whole name to match,
    // not just part of it.
    static const QRegularExpression names(
        QStringLiteral("^(?:"
                       "Screenshot from \\d{4}-\\d\\d-\\d\\d \\d\\d-\\d\\d-\\d\\d"
                       "|Screenshot_\\d{8}_\\d{6}"
                       "|Screenshot_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d"
                       "|\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d(?:-\\d\\d)?"
                       "|\\d{8}_\\d\\dh\\d\\dm\\d\\ds_grim"
                       "|ksnip_\\d{8}-\\d{6}"
                       ")(?:-\\d+| - \\d+|_\\d+| \\(\\d+\\))?\\.(?:png|jpe?g|webp)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(fileName).hasMatch();
}
