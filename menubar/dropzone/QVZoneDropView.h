#pragma once

#include <QWidget>

#include <optional>

class DropRoutine;

// The drop zone's dark, rounded drop target, also the content of the connection chooser. Drops go to the drop
// routine: Ctrl asks for the connection, Alt skips the landing page.
class QVZoneDropView : public QWidget
{
    Q_OBJECT
public:
    explicit QVZoneDropView(DropRoutine &drops, QWidget *parent = nullptr);

    // Shows the icon; it sits a little right of the centre on the left edge, where the zone reaches past the
    // screen.
    void setZonePosition(int position);

signals:
    // A drag over the view was dropped on it or left it.
    void dragEnded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QRect iconRect(int zonePosition) const;

    DropRoutine &m_drops;
    std::optional<int> m_zonePosition;
};
