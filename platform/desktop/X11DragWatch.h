#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

struct xcb_connection_t;

// Watches every program's drag-and-drop on the X11 display: when a drag starts (a program takes the
// "XdndSelection") and when the left mouse button goes up, wherever the pointer is. It asks for XFixes selection
// and XInput 2 raw button events on the root window, which reach it during the dragging program's pointer grab too;
// it reads them on Qt's own connection, so the start makes no second one. Without X11, XFixes or XInput 2 (a
// Wayland session) it is not available and never signals.
class X11DragWatch : public QObject, private QAbstractNativeEventFilter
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
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;
    void selectEvents(bool wanted);
    bool offersFiles(unsigned owner) const;

    xcb_connection_t *m_connection = nullptr;
    unsigned m_root = 0;
    unsigned m_dragSelection = 0;
    unsigned m_typeList = 0;
    unsigned m_uriList = 0;
    unsigned char m_xfixesFirstEvent = 0;
    unsigned char m_xinputOpcode = 0;
    unsigned m_dragOwner = 0;
};
