/*
 * Declares the server that maps client window ids to editor and sign-in windows and holds the
 * widgets it hid until the next show.
 */
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

class CloudSignInWindow;
class CommandChannel;
class EditorWindow;

// Carries out the client's commands on the program's windows and reports what happens in them.
class WebWindowsServer : public QObject
{
    Q_OBJECT
public:
    explicit WebWindowsServer(CommandChannel &channel, QObject *parent = nullptr);

    void handle(const QJsonObject &command);
    EditorWindow *window(const QString &id) const;

private:
    void open(const QString &id, const QJsonObject &options);
    void report(const QString &event, const QString &id, QJsonObject fields = {});
    void handleSignIn(const QString &name, const QString &id, const QJsonObject &options);
    void hideWindows();
    void showWindows();

    // Only a reference is kept, so the channel must outlive the server.
    CommandChannel &m_channel;
    // Entries read as null once their window is destroyed, until the destroyed handler removes
    // them.
    QHash<QString, QPointer<EditorWindow>> m_windows;
    QHash<QString, QPointer<CloudSignInWindow>> m_signIns;
    QList<QPointer<QWidget>> m_hidden;
};
