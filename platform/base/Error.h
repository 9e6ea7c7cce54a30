#pragma once

#include <QString>

// A failure handed to a completion callback: where it comes from, a code, and the text shown to the user.
struct Error
{
    QString domain;
    qint64 code = 0;
    QString description;
};
