/*
 * Reads and writes the application clipboard through Dispatch: writes go through onMainThread and
 * capture their data by value, while reads go through mainSync and fill a local that is returned
 * afterwards. save and restore both pass through copyOf, so a saved snapshot is never the object
 * the clipboard itself holds.
 */
#include "platform/desktop/Pasteboard.h"

#include "platform/base/Dispatch.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

std::unique_ptr<QMimeData> copyOf(const QMimeData *source)
{
    auto copy = std::make_unique<QMimeData>();
    // A null source, as when the clipboard holds nothing, gives an empty copy rather than null.
    if (!source)
        return copy;
    for (const QString &format : source->formats()) {
        const QByteArray data = source->data(format);
        // Formats whose data comes back empty are left out of the copy.
        if (!data.isEmpty())
            copy->setData(format, data);
    }
    return copy;
}

}

void Pasteboard::setString(const QString &text)
{
    Dispatch::onMainThread([text] { QGuiApplication::clipboard()->setText(text); });
}

QString Pasteboard::string()
{
    QString text;
    Dispatch::mainSync([&] { text = QGuiApplication::clipboard()->text(); });
    return text;
}

std::shared_ptr<QMimeData> Pasteboard::save()
{
    std::shared_ptr<QMimeData> saved;
    Dispatch::mainSync([&] { saved = copyOf(QGuiApplication::clipboard()->mimeData()); });
    return saved;
}

void Pasteboard::restore(const std::shared_ptr<QMimeData> &saved)
{
    // The clipboard takes ownership of what it is given, so the saved copy stays usable for another restore.
    Dispatch::onMainThread([saved] { QGuiApplication::clipboard()->setMimeData(copyOf(saved.get()).release()); });
}
