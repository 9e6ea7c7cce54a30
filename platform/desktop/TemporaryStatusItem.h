#pragma once

#include <QString>

#include <memory>

class QSystemTrayIcon;

// A second, short-lived tray icon that shows a text (as its tooltip) while something runs, next to the program's own
// icon. Where no tray is available only the text is kept, so callers behave the same everywhere.
class TemporaryStatusItem
{
public:
    explicit TemporaryStatusItem(const QString &title);
    ~TemporaryStatusItem();
    TemporaryStatusItem(const TemporaryStatusItem &) = delete;
    TemporaryStatusItem &operator=(const TemporaryStatusItem &) = delete;

    QString title() const;

private:
    QString m_title;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
