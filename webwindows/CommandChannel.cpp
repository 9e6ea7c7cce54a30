#include "webwindows/CommandChannel.h"

#include "platform/process/WebWindowsProtocol.h"

#include <QJsonDocument>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

CommandChannel::CommandChannel(QObject *parent) : QObject(parent) {}

void CommandChannel::start()
{
    // A blocking read on a thread: the main thread stays free for the windows, and end of input is seen at once.
    // The channel lives as long as the program, which ends only after the last of these posts.
    std::thread([this] {
        std::string line;
        while (std::getline(std::cin, line))
            QMetaObject::invokeMethod(this, [this, bytes = QByteArray::fromStdString(line)] { receive(bytes); },
                                      Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, [this] { emit ended(); }, Qt::QueuedConnection);
    }).detach();
}

void CommandChannel::send(const QJsonObject &event)
{
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact) + '\n';
    std::fwrite(line.constData(), 1, line.size(), stdout);
    std::fflush(stdout);
}

void CommandChannel::receive(const QByteArray &line)
{
    if (line.trimmed().isEmpty())
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (!document.isObject()) {
        send({{WebWindowsProtocol::event, WebWindowsProtocol::error},
              {WebWindowsProtocol::message, QStringLiteral("Not a JSON object: %1").arg(error.errorString())}});
        return;
    }
    emit command(document.object());
}
