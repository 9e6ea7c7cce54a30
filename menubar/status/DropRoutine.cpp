/*
 * Turns drops on the status icon and the popover into uploads or shortened links. drop accepts the
 * drag as a copy at once and defers draggingEnded to the next event-loop turn. draggingEnded
 * applies the Alt and Ctrl rules, then calls actuallyPerformDragOperation either directly or from
 * the connection chooser's callback. That method handles files, one link or image, or one text.
 * All work goes through the UploadStarter reference.
 */
#include "menubar/status/DropRoutine.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/SecureDefaults.h"
#include "core/app/UploadQueue.h"
#include "core/app/UploadStarter.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/plist/UserDefaults.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace {

constexpr int webImageNameLength = 10;

// Text that reads as a URL with a path; a single word counts (a relative URL), text with spaces does not.
bool readsAsUrlWithPath(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.path().isEmpty();
}

}

DropRoutine::DropRoutine(UploadStarter &uploads, ChooseConnection chooseConnection)
    : m_uploads(uploads),
      m_chooseConnection(std::move(chooseConnection))
{
}

bool DropRoutine::accepts(const QMimeData &data)
{
    return data.hasUrls() || data.hasText();
}

void DropRoutine::dragEnter(QDragEnterEvent *event)
{
    if (!accepts(*event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DropRoutine::drop(QDropEvent *event)
{
    const DropPayload payload = DropPayload::from(*event->mimeData());
    // The source keeps the keyboard during the drag, so the keys are asked of the server as well.
    const Qt::KeyboardModifiers modifiers = event->modifiers() | QGuiApplication::queryKeyboardModifiers();
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Later, so that the source is not kept waiting by the chooser or an alert.
    QTimer::singleShot(0, &m_deferred, [this, payload, modifiers] { draggingEnded(payload, modifiers); });
}

void DropRoutine::draggingEnded(const DropPayload &payload, Qt::KeyboardModifiers modifiers)
{
    // Without Ctrl the work starts at once with an empty connection key.
    const bool askForConnection = modifiers.testFlag(Qt::ControlModifier);
    if (askForConnection)
        FW_LOG_INFO(QStringLiteral("Asking for connection on drop..."));
    const bool ignoreAlt = SecureDefaults::shared().value(CoreSettings::alwaysIgnoreAltWhenDragging);
    if (ignoreAlt)
        FW_LOG_INFO(QStringLiteral("alwaysIgnoreAltWhenDragging = YES"));
    // The Alt choice goes into the shared settings, not into the skip flags passed below.
    if (modifiers.testFlag(Qt::AltModifier) && !ignoreAlt) {
        FW_LOG_INFO(QStringLiteral("omitting landing page because option key mask detected"));
        SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, true);
        UserDefaults::standard().synchronize();
    }

    // For text-only drops, several items do nothing. A single text that reads as a URL is
    // shortened at once, before the icon update and without the chooser, even with Ctrl held.
    const bool textOnly = payload.filePaths.isEmpty() && payload.links.isEmpty() && payload.hasText;
    if (textOnly && (payload.itemCount != 1 || shortenSingleText(payload)))
        return;

    CoreEvents::updateMenuBarIcon();
    if (!askForConnection) {
        actuallyPerformDragOperation(payload, QString(), false, false);
        return;
    }
    // The chooser answers with a key and whether to use the landing page and the shortener; these
    // are inverted into skip flags. An empty key drops the work, and the payload is copied into
    // the callback.
    m_chooseConnection([this, payload](const QString &connectionKey, bool landingPage, bool shortener) {
        if (!connectionKey.isEmpty())
            actuallyPerformDragOperation(payload, connectionKey, !landingPage, !shortener);
    });
}

void DropRoutine::actuallyPerformDragOperation(const DropPayload &payload, const QString &connectionKey,
                                               bool skipLandingPage, bool skipURLShortener)
{
    CoreEvents::updateMenuBarIcon();
    if (!payload.filePaths.isEmpty()) {
        // [&] captures the key and flags by reference, which are valid only while the callback
        // runs inside this call.
        UploadQueue::uploadFirstQueueRest(payload.filePaths, [&](const QString &first) {
            UploadStarter::Item item(first, connectionKey);
            item.skipLandingPage = skipLandingPage;
            item.skipURLShortener = skipURLShortener;
            m_uploads.upload(item);
        });
    } else if (!payload.links.isEmpty()) {
        // Several links do nothing. A single link is uploaded as its image when it carries one;
        // otherwise it is shortened as fully encoded text, not base64.
        if (payload.itemCount != 1)
            return;
        if (!payload.image.isNull())
            uploadWebImage(payload, connectionKey, skipLandingPage, skipURLShortener);
        else
            m_uploads.shorten(payload.links.first().toString(QUrl::FullyEncoded), false);
    } else if (payload.hasText && payload.itemCount == 1) {
        shortenSingleText(payload);
    }
}

// True when the text was handed on to be shortened.
bool DropRoutine::shortenSingleText(const DropPayload &payload)
{
    if (!readsAsUrlWithPath(payload.text))
        return false;
    // Example: "a/b" is sent as "YS9i", with true telling the starter that it is base64.
    m_uploads.shorten(QString::fromLatin1(payload.text.toUtf8().toBase64()), true);
    return true;
}

void DropRoutine::uploadWebImage(const DropPayload &payload, const QString &connectionKey, bool skipLandingPage,
                                 bool skipURLShortener)
{
    // The directory is used as is, with no separator added before web-.
    const QString path = QStringLiteral("%1web-%2.png")
                             .arg(FileLocations::applicationSupportDirectory(), m_uploads.randomName(webImageNameLength));
    if (!payload.image.save(path, "PNG"))
        FW_LOG_ERROR(QStringLiteral("Unable to save the dropped image to %1").arg(path));
    UploadStarter::Item item(path, connectionKey);
    item.skipLandingPage = skipLandingPage;
    item.skipURLShortener = skipURLShortener;
    m_uploads.upload(item);
}
