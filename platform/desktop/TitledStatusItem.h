#pragma once

#include <QIcon>
#include <QString>

#include <memory>

class QMenu;
class QSystemTrayIcon;

// A tray icon of its own next to the program's icon, with a short title and an optional menu. Trays show no text
// beside an icon, so the title is drawn into the icon and given as its tooltip. Where no tray is available nothing
// shows, and callers behave the same everywhere.
class TitledStatusItem
{
public:
    TitledStatusItem();
    ~TitledStatusItem();
    TitledStatusItem(const TitledStatusItem &) = delete;
    TitledStatusItem &operator=(const TitledStatusItem &) = delete;

    void setTitle(const QString &title);
    // A null mark shows the title alone.
    void setMark(const QColor &mark);
    void setMenu(QMenu *menu);

private:
    void redraw();

    QString m_title;
    QColor m_mark;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
