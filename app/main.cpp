#include "core/QVAppDelegate.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QSystemTrayIcon>

#include <cstdio>

namespace {

QStringList absolutePaths(const QStringList &arguments)
{
    QStringList paths;
    for (const QString &argument : arguments)
        paths << QFileInfo(argument).absoluteFilePath();
    return paths;
}

QIcon trayIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x33, 0x33, 0x33), 6));
    painter.drawEllipse(QRectF(6, 6, 52, 52));
    painter.drawLine(QPointF(32, 46), QPointF(32, 18));
    painter.drawLine(QPointF(20, 30), QPointF(32, 18));
    painter.drawLine(QPointF(44, 30), QPointF(32, 18));
    return QIcon(pixmap);
}

}

int main(int argc, char **argv)
{
    std::fputs("main_nonmas()\n", stderr);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ferrywing"));
    QApplication::setOrganizationDomain(QStringLiteral("quorvo.net"));
    QApplication::setQuitOnLastWindowClosed(false);

    const QStringList files = absolutePaths(application.arguments().mid(1));
    SingleInstance instance(QStringLiteral("net.quorvo.Ferrywing"));
    if (instance.forwardToRunningInstance(files))
        return 0;
    instance.listen();

    QVAppDelegate delegate;
    QObject::connect(&instance, &SingleInstance::argumentsReceived, &delegate,
                     [&delegate](const QStringList &paths) { delegate.applicationOpenFiles(paths); });

    QSystemTrayIcon tray(trayIcon());
    QMenu menu;
    menu.addAction(QObject::tr("Quit Ferrywing"), &application, &QApplication::quit);
    tray.setContextMenu(&menu);
    tray.setToolTip(QStringLiteral("Ferrywing"));
    tray.show();

    delegate.applicationDidFinishLaunching();
    if (!files.isEmpty())
        delegate.applicationOpenFiles(files);
    QObject::connect(&application, &QApplication::aboutToQuit, &delegate, &QVAppDelegate::applicationWillTerminate);
    return application.exec();
}
