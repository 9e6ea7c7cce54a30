#pragma once

#include <QPixmap>
#include <QString>

// Images of the settings interface, drawn rather than shipped: one badge per connection type and the marks of a
// connection test's outcome.
class SettingsImages
{
public:
    // A rounded badge in the type's colour with its short name; an unknown type gets a neutral one.
    static QPixmap connectionImage(const QString &type, int size);
    static QPixmap success(int size);
    static QPixmap failure(int size);
};
