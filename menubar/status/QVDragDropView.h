#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

class DropRoutine;
class QMenu;

// The status icon as a drop target: draws the image (the alternate image while highlighted), toggles the popover
// on a click, shows the quick-action menu on a right click and hands drops to the drop routine. Where the panel
// has a tray the tray icon shows what this view would draw; without a tray this view is the small status window.
class QVDragDropView : public QWidget
{
    Q_OBJECT
public:
    QVDragDropView(DropRoutine &drops, QMenu *menu, QWidget *parent = nullptr);

    void setImage(const QIcon &image);
    void setAlternateImage(const QIcon &image);
    QIcon image() const;
    QIcon alternateImage() const;
    void setHighlighted(bool highlighted);
    bool isHighlighted() const;
    // What is drawn now.
    QIcon shownImage() const;

    QSize sizeHint() const override;

signals:
    void shownImageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    DropRoutine &m_drops;
    QPointer<QMenu> m_menu;
    QIcon m_image;
    QIcon m_alternateImage;
    bool m_highlighted = false;
};
