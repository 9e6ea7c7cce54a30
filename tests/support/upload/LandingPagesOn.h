#pragma once

#include <QDateTime>
#include <QString>

// While it lives, uploads get landing pages of the custom design, whose template holds every placeholder once
// between bars, shared at a fixed moment.
class LandingPagesOn
{
public:
    static inline const QString everyPlaceholder =
        QStringLiteral("__FILESIZE__|__FILENAME__|__PATH__|__FILETYPE__|__SHAREDATE__|"
                       "__UNIXSHAREDATE__|__PREVIEW__|__PREVIEWURL__|__LANDINGPAGEURL__");
    static inline const QDateTime sharedAt = QDateTime::fromMSecsSinceEpoch(1772600767250, Qt::UTC);

    LandingPagesOn();
    ~LandingPagesOn();
    LandingPagesOn(const LandingPagesOn &) = delete;
    LandingPagesOn &operator=(const LandingPagesOn &) = delete;
};
