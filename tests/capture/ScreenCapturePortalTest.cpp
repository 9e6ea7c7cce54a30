/*
 * Tests the portal-based screen capture on a private dbus-daemon, where a fake portal on one
 * connection answers requests from another. The tests cover how the portal's response code becomes
 * the capture's image and error. They also cover how a missing portal, and the desktop named in
 * the environment, shape the advice the user is given. Each test is skipped when dbus-daemon is
 * not installed. The capture helper runs one request and waits up to ten seconds for its
 * completion.
 */
#include "platform/screen/ScreenCapturePortal.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/capture/FakeScreenshotPortal.h"
#include "tests/support/ScopedEnvironment.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using Area = ScreenCapture::Area;

// A D-Bus daemon of the test's own, so neither the fake portal nor the request meets the desktop's. It starts no
// service by itself: the machine's own portal would answer where a test has none.
class PrivateBus
{
public:
    bool start()
    {
        QFile config(m_folder.filePath("bus.conf"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        // The bus listens on a socket under /tmp, authenticates by the caller's user, and lets any
        // connection send, receive and own any name; with no service files, nothing starts on
        // demand.
        config.write(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow receive_sender="*"/><allow own="*"/></policy>
</busconfig>)");
        config.close();
        // --print-address=1 writes the bus address to standard output, read as the first line
        // below; --nofork keeps the daemon as this child, so the destructor can kill it.
        m_daemon.start("dbus-daemon", {"--config-file=" + config.fileName(), "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        // Waiting after the kill reaps the daemon before the folder holding its configuration is
        // removed.
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    // Named after this bus too: a connection of the same name to an earlier test's bus would be taken again.
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name + QLatin1Char(' ') + m_address);
    }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    QString m_address;
};

class ScreenCapturePortalTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        // The base SetUp runs before the skip because TearDown, which still runs for a skipped
        // test, stops the recording it starts.
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.start());
    }

    std::optional<ScreenCapture::Result> capture(const QDBusConnection &client, Area area)
    {
        ScreenCapturePortal portal(client);
        std::optional<ScreenCapture::Result> result;
        portal.capture(area, [&](const ScreenCapture::Result &answer) { result = answer; });
        // An empty optional means no answer came within ten seconds; every test asserts against
        // that.
        waitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    PrivateBus m_bus;
    QTemporaryDir m_pictures;
};


TEST_F(ScreenCapturePortalTest, AnswerOfPortalBecomesResult)
{
    // The fake portal and the client use separate connections, so the request comes from a unique
    // name of its own, as from another process.
    const QDBusConnection portalBus = m_bus.connect("portal");
    FakeScreenshotPortal portal(portalBus);
    ASSERT_TRUE(portal.publish());
    const QDBusConnection client = m_bus.connect("client");
    const QImage picture = pattern(QSize(48, 32));

    struct Case
    {
        const char *what;
        Area area;
        uint response;
        bool picture;
        const char *error;
    };
    // Response 0 is success, 1 a cancellation with no error text, and 2 any other failure with the
    // generic message; only success brings a picture back.
    const QList<Case> cases = {
        {"whole screen", Area::WholeScreen, 0, true, ""},
        {"selection", Area::Selection, 0, true, ""},
        {"cancelled", Area::Selection, 1, false, ""},
        {"refused", Area::WholeScreen, 2, false, "The desktop's screenshot service could not take the screenshot."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_pictures.filePath(QString("%1.png").arg(c.what));
        // Each case gets its own file, since a successful capture is expected to delete the file
        // the portal pointed to.
        picture.save(file);
        // Every answer carries a uri, even the failing ones, so the cases show that the image is
        // taken only on success.
        portal.answer = {c.response, {{"uri", QUrl::fromLocalFile(file).toString()}}};

        const std::optional<ScreenCapture::Result> result = capture(client, c.area);

        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error, c.error);
        EXPECT_EQ(portal.lastOptions.value("interactive").toBool(), c.area == Area::Selection);
        EXPECT_FALSE(portal.lastOptions.value("handle_token").toString().isEmpty());
        if (c.picture) {
            // Converted, because the image read back from PNG may come in a format other than the
            // pattern's RGB32.
            EXPECT_EQ(result->image.convertToFormat(QImage::Format_RGB32), picture);
            EXPECT_FALSE(QFile::exists(file)) << "the portal's file for the request is left behind";
        } else {
            EXPECT_TRUE(result->image.isNull());
        }
    }
}

// The advice names what the desktop in use needs, as its session names it, and never the bus's own words.
TEST_F(ScreenCapturePortalTest, DesktopWithoutPortalTellsWhatThisDesktopNeeds)
{
    // The wlroots list holds grim and slurp besides the portals; a desktop the code does not
    // recognise, such as XFCE, gets every package named.
    const QStringList wlroots{"xdg-desktop-portal-wlr", "xdg-desktop-portal-gtk", "grim", "slurp"};
    const QStringList all = QStringList{"xdg-desktop-portal-gnome", "xdg-desktop-portal-kde"} + wlroots;
    const struct
    {
        const char *currentDesktop;
        const char *desktopSession;
        const char *swaySocket;
        QStringList named;
    } cases[] = {
        {"sway", nullptr, nullptr, wlroots},
        {nullptr, nullptr, "/run/user/1000/sway-ipc.sock", wlroots},
        {"Hyprland", nullptr, nullptr, wlroots},
        {"ubuntu:GNOME", nullptr, nullptr, {"xdg-desktop-portal-gnome"}},
        {nullptr, "/usr/share/wayland-sessions/plasmawayland", nullptr, {"xdg-desktop-portal-kde"}},
        {"XFCE", nullptr, nullptr, all},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.currentDesktop ? c.currentDesktop : c.desktopSession ? c.desktopSession : c.swaySocket);
        const ScopedEnvironment currentDesktop("XDG_CURRENT_DESKTOP", c.currentDesktop);
        // XDG_SESSION_DESKTOP gets null in every case, so only the three variables the case sets
        // can name the desktop.
        const ScopedEnvironment sessionDesktop("XDG_SESSION_DESKTOP", nullptr);
        const ScopedEnvironment desktopSession("DESKTOP_SESSION", c.desktopSession);
        const ScopedEnvironment swaySocket("SWAYSOCK", c.swaySocket);

        // No portal is published on this private bus and the daemon starts none, so the request
        // finds no service.
        const std::optional<ScreenCapture::Result> result = capture(m_bus.connect("client"), Area::WholeScreen);

        ASSERT_TRUE(result.has_value());
        EXPECT_TRUE(result->image.isNull());
        const QString error = result->error;
        EXPECT_TRUE(error.startsWith("The desktop's screenshot service (xdg-desktop-portal) is not available.\n\n"))
            << error.toStdString();
        EXPECT_FALSE(error.contains("org.freedesktop")) << error.toStdString();
        for (const QString &package : all) {
            // \b alone would accept a name followed by a hyphen, as at the start of a longer
            // package name; the lookahead rejects that, so a package counts only when named whole.
            const bool named =
                QRegularExpression("\\b" + QRegularExpression::escape(package) + "\\b(?!-)").match(error).hasMatch();
            EXPECT_EQ(named, c.named.contains(package)) << package.toStdString() << ": " << error.toStdString();
        }
    }
}

// The wlroots back end takes the picture with grim and lets the user choose the area with slurp; when it fails
// without them, the user learns which to install.
TEST_F(ScreenCapturePortalTest, FailedScreenshotOnWlrootsNamesTheMissingTool)
{
    const QDBusConnection portalBus = m_bus.connect("portal");
    FakeScreenshotPortal portal(portalBus);
    ASSERT_TRUE(portal.publish());
    // Response 2 with no results; the wording then depends on the desktop, the area and the tools
    // PATH holds.
    portal.answer = {2, {}};
    const QString failed = "The desktop's screenshot service could not take the screenshot.";
    // %1 takes the missing tools with their verb, %2 the same tools as the thing to install.
    const QString missing = "The desktop's screenshot service could not take the screenshot: %1 not installed.\n\n"
                            "On sway and other wlroots desktops, xdg-desktop-portal-wlr takes screenshots with grim, "
                            "and an area with slurp as well, but does not bring them along: install %2.";
    const struct
    {
        const char *desktop;
        QStringList installed;
        Area area;
        QString error;
    } cases[] = {
        {"sway", {"grim"}, Area::Selection, missing.arg("slurp is", "slurp")},
        {"sway", {}, Area::Selection, missing.arg("grim and slurp are", "grim and slurp")},
        {"sway", {}, Area::WholeScreen, missing.arg("grim is", "grim")},
        {"sway", {"grim"}, Area::WholeScreen, failed},
        {"sway", {"grim", "slurp"}, Area::Selection, failed},
        {"GNOME", {}, Area::Selection, failed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString("%1 with %2").arg(c.desktop, c.installed.join(", ")).toStdString());
        QTemporaryDir tools;
        // Each installed tool is an empty file that its owner may execute, in a folder that
        // becomes the whole PATH.
        for (const QString &tool : c.installed) {
            QFile program(tools.filePath(tool));
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        // PATH holds only this folder, so tools on the machine running the test are not found.
        const ScopedEnvironment path("PATH", tools.path().toUtf8());
        const ScopedEnvironment desktop("XDG_CURRENT_DESKTOP", c.desktop);

        const std::optional<ScreenCapture::Result> result = capture(m_bus.connect("client"), c.area);

        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error, c.error);
    }
}

}  // namespace
