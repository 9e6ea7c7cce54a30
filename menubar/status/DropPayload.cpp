/*
 * Copies a drop's URLs, text and image into plain values and sorts the URLs into local file paths
 * and other links.
 */
#include "menubar/status/DropPayload.h"

#include <QMimeData>

DropPayload DropPayload::from(const QMimeData &data)
{
    DropPayload payload;
    const QList<QUrl> urls = data.hasUrls() ? data.urls() : QList<QUrl>();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            payload.filePaths << url.toLocalFile();
        else
            payload.links << url;
    }
    payload.hasText = data.hasText();
    payload.text = data.text();
    if (data.hasImage())
        payload.image = qvariant_cast<QImage>(data.imageData());
    // A drag without URLs, such as plain text, counts as one item, while three files count as 3.
    payload.itemCount = urls.isEmpty() ? 1 : static_cast<int>(urls.size());
    return payload;
}
