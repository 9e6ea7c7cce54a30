#pragma once

#include "core/connections/ConnectionChoice.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

class ConnectionStore;
class DropRoutine;
class QKeyEvent;
class QVUploadSettingsViewController;

// The connection chooser: a small window of numbered tiles, the nine oldest connections, with the landing-page and
// shortener switches under them. A click on a tile or its number chooses; "l" and "s" toggle the switches; Escape
// or closing the window cancels. This one object owns the window, its keyboard grab and the caller's callback, which
// is called once, after the window has closed. Saving the connections cancels an open chooser. The window takes
// drops as the drop zone does.
class ConnectionChooser : public QObject
{
    Q_OBJECT
public:
    static constexpr int maximumTiles = 9;

    ConnectionChooser(ConnectionStore &store, DropRoutine &drops, QObject *parent = nullptr);
    ~ConnectionChooser() override;

    // A request while a chooser is open is answered at once with nothing: the open one keeps its caller.
    void showConnectionChooser(ConnectionChoice choice);
    // Closes an open chooser and tells its caller that nothing was chosen (the connections changed under it).
    void cancel();

    QWidget *window() const;
    QVUploadSettingsViewController *settingsViewController() const;
    // The connection keys of the tiles, tile 1 first.
    QStringList connectionsCache() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    void keyDown(const QKeyEvent &event);
    void choose(const QString &connectionKey);
    void finish(const QString &connectionKey, bool landingPage, bool shortener);

    ConnectionStore &m_store;
    DropRoutine &m_drops;
    // A plain widget pointer: the filter still sees the window's events after its drop-view part is destroyed.
    QPointer<QWidget> m_window;
    QVUploadSettingsViewController *m_settings = nullptr;
    QStringList m_connectionsCache;
    ConnectionChoice m_choice;
};
