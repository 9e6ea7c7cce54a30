#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class QMimeData;

// What a drop carried, copied out of the drag while it is still there: the drag's data is gone once the drop
// event returns, but the connection chooser answers later.
struct DropPayload
{
    QStringList filePaths;  // local files and folders, in the drag's order
    QList<QUrl> links;      // other URLs
    QString text;           // the first string, empty when none
    bool hasText = false;
    QImage image;           // an image dragged together with its link
    int itemCount = 0;      // URLs in the drag, or 1 for a drag without any

    static DropPayload from(const QMimeData &data);
};
