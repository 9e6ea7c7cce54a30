#pragma once

#include <QList>
#include <QMimeData>
#include <QString>

#include <memory>

// The clipboard, used on the main thread only: writes from other threads are queued there, reads from other
// threads wait for it.
class Pasteboard
{
public:
    static void setString(const QString &text);
    static QString string();

    // A copy of everything on the clipboard, and putting such a copy back.
    static std::shared_ptr<QMimeData> save();
    static void restore(const std::shared_ptr<QMimeData> &saved);
};
