#pragma once

#include <QByteArray>
#include <QJsonDocument>

// A message to sway through its control socket (SWAYSOCK). Sway answers while it handles the message, so the
// caller waits for the reply, briefly.
class SwayIpc
{
public:
    enum class Message : quint32 { RunCommand = 0, GetWorkspaces = 1, GetTree = 4 };

    static bool available();
    // The reply, or a null document when sway could not be reached or answered nothing readable.
    static QJsonDocument request(Message message, const QByteArray &payload = {});
};
