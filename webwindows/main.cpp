#include "platform/process/WebWindowsProtocol.h"
#include "webwindows/CommandChannel.h"
#include "webwindows/WebWindowsServer.h"

#include <QApplication>

// ferrywing-webwindows: the editor and web windows of the tray program, driven over standard input and output.
// It ends when its input ends, which is how the tray program closes it.
int main(int argc, char *argv[])
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("ferrywing-webwindows"));
    QApplication::setQuitOnLastWindowClosed(false);

    CommandChannel channel;
    WebWindowsServer server(channel);
    QObject::connect(&channel, &CommandChannel::ended, &application, &QApplication::quit);
    channel.start();
    channel.send({{WebWindowsProtocol::event, WebWindowsProtocol::ready}});
    return QApplication::exec();
}
