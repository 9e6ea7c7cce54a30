#include "platform/desktop/DisplayRequired.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

QByteArray noDisplayMessage;
int noDisplayStatus = 1;
QtMessageHandler earlierHandler = nullptr;

// Qt's own lines (which display it tried) go out as ever; its fatal one, which may name another cause, is followed
// by the program's message instead of an abort.
void handleMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        earlierHandler(type, context, text);
        return;
    }
    std::fputs(qPrintable(text + QLatin1Char('\n')), stderr);
    std::fputs(noDisplayMessage.constData(), stderr);
    std::_Exit(noDisplayStatus);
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
}
