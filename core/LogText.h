#pragma once

#include <QString>
#include <QVariant>

// Values as log lines show them: records, lists and paths in a readable form.
class LogText
{
public:
    static QString describe(const QVariant &value);
};
