#pragma once

#include <QObject>

#include <memory>

// Watches every program's drag-and-drop on the X11 display: when a drag starts (a program takes the
// "XdndSelection") and when the left mouse button goes up, wherever the pointer is. It reads on a connection of
// its own, so it sees what the pointer grab of the dragging program keeps from the program's windows. Without
// X11, XFixes or XInput 2 (a Wayland session) it is not available and never signals.
class X11DragWatch : public QObject
{
    Q_OBJECT
public:
    explicit X11DragWatch(QObject *parent = nullptr);
    ~X11DragWatch() override;

    bool isAvailable() const;
    // Whether the drag going on offers files, read again: sources list their types a moment after taking the drag.
    bool dragOffersFiles() const;

signals:
    // offersFiles: the drag offers "text/uri-list", or the source does not list its types.
    void dragStarted(bool offersFiles);
    void leftButtonReleased();

private:
    struct Connection;
    void readEvents();
    bool offersFiles(unsigned owner) const;

    std::unique_ptr<Connection> m_connection;
    unsigned m_dragOwner = 0;
};
