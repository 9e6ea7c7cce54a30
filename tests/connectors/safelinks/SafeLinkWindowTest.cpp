/*
 * Checks the window that asks the Safe service for an access-restricted URL, against a local fake
 * HTTP server whose handler validates every form field and the signature before returning a canned
 * reply. The fixture fixes the clock, points the settings at the fake server, seeds one history
 * row and a clipboard sentinel, and records alerts and notifications. Each test opens the window
 * for that row, sets the controls, clicks the button and waits for it to re-enable. Afterwards it
 * compares the clipboard, the stored row, the window's visibility and the recorded alerts and
 * notifications.
 */
#include "connectors/ConnectorSettings.h"
#include "connectors/safelinks/QVCreateSafeWindowController.h"
#include "connectors/safelinks/SafeLinkRequest.h"
#include "core/history/HistoryStore.h"
#include "platform/base/Clock.h"
#include "platform/desktop/Pasteboard.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/BuildTree.h"
#include "tests/support/NotificationRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/FakeHttpServer.h"
#include "upload/links/RequestSignature.h"
#include "upload/UploadSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using Reply = FakeHttpServer::Reply;
using Request = FakeHttpServer::Request;

const QString serviceKey = QStringLiteral("0b1c2d3e-4f50-6172-8394-a5b6c7d8e9f0");
// Fixed moment returned by the test clock; its seconds since the epoch are the expected
// "timestamp" field, and it ends 7 seconds past a minute, which the expected lifetimes below
// depend on.
const QDateTime now = QDateTime::fromSecsSinceEpoch(1772600767, Qt::UTC);
const QString directUrl = QStringLiteral("https://files.example.net/up/report.pdf");
const QString identifier = QStringLiteral("safe-row");

// What the test expects the window to send.
struct ExpectedFields
{
    QString password;
    QString lifetime;
    QString tracking;
};

QString formValue(const QUrlQuery &form, const char *name)
{
    return form.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

// The Safe service as it checks requests: every field, the signature, and the form of the request.
Reply checkedReply(const Request &request, const ExpectedFields &expected, const Reply &reply)
{
    // Form encoding sends spaces as '+', which QUrlQuery does not turn back into spaces, so they
    // are replaced first. The name and the password both contain spaces; the '&' in the name
    // arrives percent-encoded and is decoded by FullyDecoded.
    const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QLatin1Char(' ')));
    const QString timestamp = formValue(form, "timestamp");
    // Each entry pairs a field name with whether it matched. The password check also needs
    // hasQueryItem, because queryItemValue gives an empty string for a missing field, and an empty
    // password must still be sent as a field.
    const std::pair<const char *, bool> checks[] = {
        {"method", request.method == "POST"},
        {"path", request.target == "/api/v1/request_url"},
        {"type", request.headers.value("content-type") == "application/x-www-form-urlencoded"},
        {"url", formValue(form, "url") == directUrl},
        {"name", formValue(form, "name") == QStringLiteral("Q3 report & notes.pdf")},
        {"timestamp", timestamp == QStringLiteral("1772600767")},
        {"signature", formValue(form, "signature") == RequestSignature::md5(serviceKey + timestamp)},
        {"password", formValue(form, "password") == expected.password && form.hasQueryItem("password")},
        {"lifetime", formValue(form, "lifetime") == expected.lifetime},
        {"tracking", formValue(form, "tracking") == expected.tracking},
    };
    // The first failed check yields a 400 reply naming that field. The window then raises an
    // alert, and the tests print the alert's informative text, so a mismatch shows which field was
    // wrong.
    for (const auto &[field, ok] : checks) {
        if (!ok)
            return {400, "Bad Request", "field check failed: " + QByteArray(field), {}};
    }
    return reply;
}

// One canned reply and its expected outcome. A clipboard of "before" means it was left untouched,
// an empty restrictedUrl means nothing was stored, a trackingUrl ending in "earlier" means the
// seeded value was kept, and an empty alert means success.
struct ReplyCase
{
    const char *name;
    Reply reply;
    QString clipboard;
    QString restrictedUrl;
    QString trackingUrl;
    QString alert;  // the informative text of the error alert
    bool windowStaysOpen;
};

const ReplyCase replyCases[] = {
    {"LinkWithTracking", {200, "OK", R"({"url":"https://safe.test/r/1","tracking_url":"https://safe.test/t/1"})", {}},
     "https://safe.test/r/1", "https://safe.test/r/1", "https://safe.test/t/1", {}, false},
    {"LinkWithoutTracking", {200, "OK", R"({"url":"https://safe.test/r/2","tracking_url":null})", {}},
     "https://safe.test/r/2", "https://safe.test/r/2", "https://safe.test/t/earlier", {}, false},
    {"Refused", {200, "OK", R"({"error":"The file is not reachable."})", {}}, "before", {},
     "https://safe.test/t/earlier", "The file is not reachable.", false},
    {"ServerError", {500, "Internal Server Error", "oops", {}}, "before", {}, "https://safe.test/t/earlier",
     "Request failed: internal server error (500)", true},
    {"NotJson", {200, "OK", "<html>maintenance</html>", {}}, "before", {}, "https://safe.test/t/earlier",
     "The service's reply could not be read: illegal value", true},
};

// NotificationRecorder provides the alerts() and delivered() lists that the tests inspect between
// startRecording and stopRecording.
class SafeLinkWindowTest : public testing::Test, protected NotificationRecorder
{
protected:
    void SetUp() override
    {
        // With a frozen clock, the timestamp field, the signature and the proposed date are the
        // same on every run.
        Clock::setNowForTesting([] { return now; });
        // The service key stored under this setting is the one the fake server expects to see in
        // the md5 signature.
        UserDefaults::standard().setObject(UploadSettings::productRequestKey.key, serviceKey);
        UserDefaults::standard().setObject(ConnectorSettings::safeServiceAddress.key,
                                           QStringLiteral("http://") + QString::fromLatin1(m_server.origin()));
        HistoryStore &store = HistoryStore::sharedInstance();
        store.clearDatabase();
        std::optional<Upload> row = store.newUploadFromDict({{"identifier", identifier},
                                                             {"directUrl", directUrl},
                                                             {"originalFilename", "Q3 report & notes.pdf"},
                                                             {"date", now}});
        ASSERT_TRUE(row);
        // The row starts with a tracking URL so the tests can tell whether a reply overwrites it;
        // a reply whose tracking_url is null leaves it in place.
        row->trackingUrl = QStringLiteral("https://safe.test/t/earlier");
        store.updateUpload(*row);
        store.save();
        // Sentinel text; the failing cases expect it to remain on the clipboard.
        Pasteboard::setString(QStringLiteral("before"));
        startRecording();
    }
    void TearDown() override
    {
        stopRecording();
        // An empty function hands time back to the real clock, so later tests are not frozen.
        Clock::setNowForTesting({});
    }

    // Passes the same fields that SetUp stored, so the window refers to the seeded history row by
    // its identifier.
    void open()
    {
        m_window.showForRecord({{"identifier", identifier},
                                {"directUrl", directUrl},
                                {"originalFilename", "Q3 report & notes.pdf"},
                                {"date", now}});
    }

    void create()
    {
        auto *button = m_window.findChild<QPushButton *>(QStringLiteral("button"));
        QTest::mouseClick(button, Qt::LeftButton);
        // The button must turn disabled right at the click; its re-enabling, awaited for up to 10
        // seconds, marks the end of the request.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_TRUE(QTest::qWaitFor([button] { return button->isEnabled(); }, 10000));
    }

    // Falls back to a default Upload when the row is missing, so the comparisons fail on empty
    // fields instead of dereferencing nothing.
    static Upload row() { return HistoryStore::sharedInstance().uploadById(identifier).value_or(Upload{}); }

    // Declared before the window, so the server is built first and torn down last; SetUp reads its
    // origin.
    FakeHttpServer m_server;
    QVCreateSafeWindowController m_window;
};

class SafeLinkReplyTest : public SafeLinkWindowTest, public testing::WithParamInterface<ReplyCase>
{ };

TEST_P(SafeLinkReplyTest, StoresAndCopiesTheLinkOrTellsWhy)
{
    const ReplyCase &c = GetParam();
    // The lifetime 604793 is the proposed week, 604800 seconds, minus the 7 seconds by which now
    // is past the minute. The test therefore expects the chosen moment to fall on a whole minute.
    // Tracking is "1" because the checkbox is ticked below.
    const ExpectedFields expected{QStringLiteral("s3cret pass"), QStringLiteral("604793"), QStringLiteral("1")};
    // The handler keeps its own copies of the expected fields and the reply, so it does not depend
    // on the parameter reference.
    m_server.setHandler([expected, reply = c.reply](const Request &request) {
        return checkedReply(request, expected, reply);
    });
    open();
    m_window.findChild<QLineEdit *>(QStringLiteral("password"))->setText(expected.password);
    m_window.findChild<QCheckBox *>(QStringLiteral("tracking"))->setChecked(true);
    create();

    EXPECT_EQ(Pasteboard::string(), c.clipboard);
    EXPECT_EQ(row().restrictedUrl, c.restrictedUrl);
    EXPECT_EQ(row().trackingUrl, c.trackingUrl);
    // The window closes on success and on a refusal given in the JSON, but stays open after an
    // HTTP error or a reply that is not JSON.
    EXPECT_EQ(m_window.isVisible(), c.windowStaysOpen);
    if (c.alert.isEmpty()) {
        EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).informativeText.toStdString();
        EXPECT_EQ(delivered(), (QList<DeliveredNotification>{
                                   {QStringLiteral("Access-restricted URL copied to clipboard!"),
                                    QStringLiteral("Q3 report & notes.pdf")}}));
    } else {
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts().first().message,
                  QStringLiteral("An error occurred while creating the access-restricted URL"));
        EXPECT_EQ(alerts().first().informativeText, c.alert);
        EXPECT_EQ(alerts().first().buttons, QStringList{QStringLiteral("Close")});
        EXPECT_TRUE(delivered().isEmpty());
    }
}

// Each case's name becomes the suffix of the test name, so the names must be unique and usable as
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, SafeLinkReplyTest, testing::ValuesIn(replyCases),
                         [](const testing::TestParamInfo<ReplyCase> &info) { return std::string(info.param.name); });

// An empty password goes as an empty field, tracking off as 0, and a moment already past as a negative lifetime.
TEST_F(SafeLinkWindowTest, PastMomentAndEmptyFields)
{
    // The lifetime -3607 is one hour back minus the same 7 seconds, again a whole-minute moment,
    // now before now.
    const ExpectedFields expected{QString(), QStringLiteral("-3607"), QStringLiteral("0")};
    m_server.setHandler([expected](const Request &request) {
        return checkedReply(request, expected, {200, "OK", R"({"url":"https://safe.test/r/3"})", {}});
    });
    open();
    // The date and time edits work in local time, so the moment is converted before the hour is
    // subtracted.
    const QDateTime local = now.toLocalTime();
    m_window.findChild<QDateEdit *>(QStringLiteral("date"))->setDate(local.date());
    m_window.findChild<QTimeEdit *>(QStringLiteral("time"))->setTime(local.time().addSecs(-3600));
    create();

    EXPECT_TRUE(alerts().isEmpty()) << alerts().value(0).informativeText.toStdString();
    EXPECT_EQ(Pasteboard::string(), QStringLiteral("https://safe.test/r/3"));
}

TEST_F(SafeLinkWindowTest, ProposesAWeekAndRefusesEarlierDays)
{
    open();
    const QDateTime local = now.toLocalTime();
    const auto *date = m_window.findChild<QDateEdit *>(QStringLiteral("date"));
    EXPECT_EQ(m_window.windowTitle(), QStringLiteral("Create access-restricted URL"));
    // The default is now plus seven days; the time is compared only to the minute, because the
    // seconds do not appear in HH:mm.
    EXPECT_EQ(date->date(), local.addDays(7).date());
    EXPECT_EQ(m_window.findChild<QTimeEdit *>(QStringLiteral("time"))->time().toString(QStringLiteral("HH:mm")),
              local.addSecs(604800).time().toString(QStringLiteral("HH:mm")));
    // The earliest allowed date is the date one minute after now, which is normally today and
    // becomes tomorrow only in the last minute of a day.
    EXPECT_EQ(date->minimumDate(), local.addSecs(60).date());
    EXPECT_EQ(m_window.findChild<QLineEdit *>(QStringLiteral("filename"))->text(),
              QStringLiteral("Q3 report & notes.pdf"));

    // Pending events are processed so the window is laid out and painted before grab() takes the
    // image saved under the build tree.
    QApplication::processEvents();
    const QString path = BuildTree::testOutput() + "/safe-link-window.png";
    QDir().mkpath(BuildTree::testOutput());
    EXPECT_TRUE(m_window.grab().save(path)) << path.toStdString();
}

}
