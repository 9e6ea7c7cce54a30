#include "tests/support/VirtualDisplay.h"

namespace {

constexpr int startLimitMs = 10000;

}

VirtualDisplay::~VirtualDisplay()
{
    m_server.terminate();
    m_server.waitForFinished();
}

bool VirtualDisplay::start(QSize screen)
{
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    m_server.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", geometry});
    if (!m_server.waitForStarted() || !m_server.waitForReadyRead(startLimitMs))
        return false;
    m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    return m_name.size() > 1;
}
