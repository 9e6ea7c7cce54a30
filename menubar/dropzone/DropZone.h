#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <memory>

class DropRoutine;
class QVZoneDropView;
class X11DragWatch;

// The Ferrywing Zone: with "zone" on, a small window at an edge of the screen while the user drags files in any
// program, shown 0.125 s after the drag starts and hidden at mouse-up, or once the drop has arrived when the drag
// was released over it. Drops on it go to the drop routine. The window is kept for drags that follow within 10 s
// of its hiding and dropped after that. Each showing reads the size and position settings again, so changes take
// effect at the next drag.
class DropZone : public QObject
{
    Q_OBJECT
public:
    explicit DropZone(DropRoutine &drops, QObject *parent = nullptr);
    ~DropZone() override;

    // Starts following the drags of every program on the display; without a way to see them says so once.
    void setUpZone();
    // A drag started somewhere; only one offering files shows the zone.
    void dragStarted(bool offersFiles);
    // The left button went up: the drag is over.
    void mouseUp();
    void hideDraggingWindow();
    QWidget *draggingWindow() const;

    // Where the zone goes for a "zonePosition" and "zoneSize", inside the screen's available area. Side zones
    // reach 10 pixels past the screen's edge, so only their rounded inner side shows.
    static QRect draggingWindowRectWithZonePosition(qint64 position, qint64 size, const QRect &available);

private:
    enum class DraggingType { None, Ignored, Files };

    void showDraggingWindowForFiles();
    void showDraggingWindow();
    void zoneDragEnded();
    void releaseDraggingWindow();

    DropRoutine &m_drops;
    std::unique_ptr<X11DragWatch> m_watch;
    DraggingType m_draggingType = DraggingType::None;
    QTimer m_draggingTimer;
    // Runs from a release over the zone until the drop arrives; a drop that never comes hides the zone at its end.
    QTimer m_dropWaitTimer;
    // One restartable release: a window hidden, shown and hidden again stays its full 10 s.
    QTimer m_releaseTimer;
    QPointer<QVZoneDropView> m_draggingWindow;
};
