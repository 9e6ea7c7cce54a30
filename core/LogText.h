#pragma once

#include <QRectF>
#include <QString>
#include <QVariant>

// Values as log lines show them: records, lists and paths in a readable form.
class LogText
{
public:
    static QString describe(const QVariant &value);
    // "{{x, y}, {width, height}}".
    static QString rect(const QRectF &rect);
};
