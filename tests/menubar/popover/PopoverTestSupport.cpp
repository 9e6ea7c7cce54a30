/*
 * Routes http and https links opened through QDesktopServices to UrlRecorder::open for the
 * recorder's lifetime, recording each link before running onOpen.
 */
#include "tests/menubar/popover/PopoverTestSupport.h"

#include <QDesktopServices>

UrlRecorder::UrlRecorder()
{
    for (const char *scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
}

UrlRecorder::~UrlRecorder()
{
    for (const char *scheme : {"http", "https"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void UrlRecorder::open(const QUrl &url)
{
    urls << url;
    if (onOpen)
        onOpen();
}
