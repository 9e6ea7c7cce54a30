#include "platform/desktop/DisplayRequired.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QByteArray noDisplayMessage;
int noDisplayStatus = 1;
QtMessageHandler earlierHandler = nullptr;
QList<HeldMessage> held;

// Qt's lines name the plugins it tried and may blame the install ("Reinstalling the application may fix this
// problem"); the program's message says what is wrong.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        held.append({type, QByteArray(context.category), text});
        return;
    }
    std::fputs(noDisplayMessage.constData(), stderr);
    std::_Exit(noDisplayStatus);
}

bool needsDesktopDisplay(const QString &platform)
{
    return platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
}

}

DisplayRequired::DisplayRequired(const QByteArray &message, int status)
{
    noDisplayMessage = message;
    noDisplayStatus = status;
    earlierHandler = qInstallMessageHandler(handleMessage);
}

DisplayRequired::~DisplayRequired()
{
    qInstallMessageHandler(earlierHandler);
    for (const HeldMessage &message : std::exchange(held, {})) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         message.category.isEmpty() ? nullptr : message.category.constData());
        earlierHandler(message.type, context, message.text);
    }
}

bool DisplayRequired::isNamed()
{
    // A list ("wayland;xcb") is tried in order, each entry perhaps with arguments ("xcb:nomitshm").
    for (const QString &entry : qEnvironmentVariable("QT_QPA_PLATFORM").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!needsDesktopDisplay(entry.section(QLatin1Char(':'), 0, 0)))
            return true;
    }
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
