#pragma once

#include "core/connections/ConnectionChoice.h"
#include "menubar/status/DropPayload.h"

#include <QObject>
#include <Qt>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class UploadStarter;

// What a drop on the status item's windows does: files are uploaded (the first at once, the others queued),
// an image dragged with its link is saved as a PNG and uploaded, links and link-like text are shortened.
// Ctrl asks for the connection first, Alt skips the landing page.
//
// Drags on Linux always carry text as well, so local files make a file drop and other URLs a link drop before
// any rule for text applies.
class DropRoutine
{
public:
    using ChooseConnection = std::function<void(ConnectionChoice choice)>;

    // chooseConnection asks the user for the connection of a drop made with Ctrl held.
    DropRoutine(UploadStarter &uploads, ChooseConnection chooseConnection);

    // Whether a drag is welcome: it offers files, URLs or text.
    static bool accepts(const QMimeData &data);
    // The event handlers of every window that takes drops.
    void dragEnter(QDragEnterEvent *event);
    void drop(QDropEvent *event);

    // A finished drop with the keys held at its end.
    void draggingEnded(const DropPayload &payload, Qt::KeyboardModifiers modifiers);
    // Uploads or shortens what the drop carried.
    void actuallyPerformDragOperation(const DropPayload &payload, const QString &connectionKey, bool skipLandingPage,
                                      bool skipURLShortener);

private:
    bool shortenSingleText(const DropPayload &payload);
    void uploadWebImage(const DropPayload &payload, const QString &connectionKey, bool skipLandingPage,
                        bool skipURLShortener);

    UploadStarter &m_uploads;
    ChooseConnection m_chooseConnection;
    // The context of a drop's deferred half, so that it never runs after the routine is gone.
    QObject m_deferred;
};
