#pragma once

#include <QJsonObject>
#include <QObject>

// The program's line to its client: commands arrive on standard input, one JSON object per line, and events
// leave on standard output the same way. Standard input ending means the client is gone.
class CommandChannel : public QObject
{
    Q_OBJECT
public:
    explicit CommandChannel(QObject *parent = nullptr);

    // Starts reading standard input on a thread of its own.
    void start();
    void send(const QJsonObject &event);

signals:
    void command(const QJsonObject &command);
    void ended();

private:
    void receive(const QByteArray &line);
};
