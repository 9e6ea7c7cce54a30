#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The images of the popover and its building blocks, by name (":/popover/<name>.svg").
class PopoverImages
{
public:
    static QIcon icon(const QString &name);
    static QPixmap pixmap(const QString &name, QSize size);
    static QString path(const QString &name);
};
