#pragma once

#include <QImage>
#include <QRect>

// The largest change of any colour channel between two neighbouring pixels of the area: small for a blur, up to
// 255 for text or noise.
int steepestStep(const QImage &image, const QRect &area);
