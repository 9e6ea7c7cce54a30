#include "platform/screen/ScreenCapturePortal.h"
#include "tests/capture/CaptureFixture.h"
#include "tests/capture/FakeScreenshotPortal.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace {

using Area = ScreenCapture::Area;

// A D-Bus daemon of the test's own, so neither the fake portal nor the request meets the desktop's.
class PrivateBus
{
public:
    bool start()
    {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return false;
        m_address = QString::fromUtf8(m_daemon.readLine().trimmed());
        return !m_address.isEmpty();
    }
    ~PrivateBus()
    {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    QDBusConnection connect(const QString &name) const { return QDBusConnection::connectToBus(m_address, name); }

private:
    QProcess m_daemon;
    QString m_address;
};

class ScreenCapturePortalTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        if (QStandardPaths::findExecutable("dbus-daemon").isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(m_bus.start());
    }

    std::optional<ScreenCapture::Result> capture(const QDBusConnection &client, Area area)
    {
        ScreenCapturePortal portal(client);
        std::optional<ScreenCapture::Result> result;
        portal.capture(area, [&](const ScreenCapture::Result &answer) { result = answer; });
        waitFor([&] { return result.has_value(); }, 10000);
        return result;
    }

    PrivateBus m_bus;
    QTemporaryDir m_pictures;
};


TEST_F(ScreenCapturePortalTest, AnswerOfPortalBecomesResult)
{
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
    const QList<Case> cases = {
        {"whole screen", Area::WholeScreen, 0, true, ""},
        {"selection", Area::Selection, 0, true, ""},
        {"cancelled", Area::Selection, 1, false, ""},
        {"refused", Area::WholeScreen, 2, false, "The desktop's screenshot service could not take the screenshot."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = m_pictures.filePath(QString("%1.png").arg(c.what));
        picture.save(file);
        portal.answer = {c.response, {{"uri", QUrl::fromLocalFile(file).toString()}}};

        const std::optional<ScreenCapture::Result> result = capture(client, c.area);

        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->error, c.error);
        EXPECT_EQ(portal.lastOptions.value("interactive").toBool(), c.area == Area::Selection);
        EXPECT_FALSE(portal.lastOptions.value("handle_token").toString().isEmpty());
        if (c.picture) {
            EXPECT_EQ(result->image.convertToFormat(QImage::Format_RGB32), picture);
            EXPECT_FALSE(QFile::exists(file)) << "the portal's file for the request is left behind";
        } else {
            EXPECT_TRUE(result->image.isNull());
        }
    }
}

TEST_F(ScreenCapturePortalTest, DesktopWithoutPortalTellsWhatToInstall)
{
    const std::optional<ScreenCapture::Result> result = capture(m_bus.connect("client"), Area::WholeScreen);

    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->image.isNull());
    // What a wlroots desktop lacks besides its own back end is named too.
    for (const char *package :
         {"xdg-desktop-portal-gnome", "xdg-desktop-portal-kde", "xdg-desktop-portal-gtk", "slurp"})
        EXPECT_TRUE(result->error.contains(package)) << package << ": " << result->error.toStdString();
}

}  // namespace
