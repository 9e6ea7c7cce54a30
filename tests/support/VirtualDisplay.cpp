/*
 * Starts an Xvfb server through a shell script that prints the server's display number. It then
 * runs this same test binary again on that display, with a marker variable set, so that the chosen
 * tests can tell they are running inside. The server process ends together with the object.
 */
#include "tests/support/VirtualDisplay.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

constexpr int startLimitMs = 10000;

}

VirtualDisplay::~VirtualDisplay()
{
    // Asks the server to terminate, then waits for it to exit, so no X server outlives the test.
    m_server.terminate();
    m_server.waitForFinished();
}

bool VirtualDisplay::start(QSize screen)
{
    // A screen of 1280 by 800, for example, gives "1280x800x24": width, height and a 24-bit depth.
    const QString geometry = QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height());
    m_server.start(QStringLiteral("sh"),
                   {qEnvironmentVariable("FERRYWING_SOURCE_DIR") + "/tests/share/start-xvfb.sh", geometry});
    // The script's first output line must arrive within 10 s.
    if (!m_server.waitForStarted() || !m_server.waitForReadyRead(startLimitMs))
        return false;
    // The line holds the bare number, so "99\n" becomes ":99". An empty line leaves only ":",
    // which fails the size check.
    m_name = QStringLiteral(":") + QString::fromLatin1(m_server.readLine().trimmed());
    return m_name.size() > 1;
}

bool VirtualDisplay::isInside(const char *marker)
{
    // Both conditions are needed: the marker alone could also be set in a child running on another
    // platform.
    return QGuiApplication::platformName() == QLatin1String("xcb") && qEnvironmentVariableIsSet(marker);
}

testing::AssertionResult VirtualDisplay::runsTestsInside(const QString &filter, const char *marker, int expectedPassed,
                                                         int timeoutMs) const
{
    QProcess tests;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    // Removed so nothing in the child reaches for a Wayland session instead of the X display.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    tests.setProcessEnvironment(environment);
    // Merged so a failure message shows the child's whole output in order.
    tests.setProcessChannelMode(QProcess::MergedChannels);
    tests.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    if (!tests.waitForStarted())
        return testing::AssertionFailure() << "the tests did not start inside the display";
    // Output is read only after the wait, so on a timeout the message shows whatever came before
    // it.
    const bool ended = tests.waitForFinished(timeoutMs);
    const std::string output = QString::fromUtf8(tests.readAll()).toStdString();
    if (!ended)
        return testing::AssertionFailure() << "did not end:\n" << output;
    const std::string passed =
        "[  PASSED  ] " + std::to_string(expectedPassed) + (expectedPassed == 1 ? " test." : " tests.");
    if (tests.exitCode() != 0 || output.find("[  SKIPPED ]") != std::string::npos
        || output.find(passed) == std::string::npos)
        return testing::AssertionFailure() << output;
    return testing::AssertionSuccess();
}
