/*
 * Checks how ScreenshotAnnotation hands a saved screenshot to the outside program chosen by the
 * annotateApp setting, and checks the texts AnnotationApplication offers for each choice. The
 * fixture puts a folder of logging shell scripts first on PATH, so each launch leaves its
 * arguments in a log that launches() reads. It also saves the screenshot under a name full of
 * shell metacharacters. Each test sets annotateApp, calls open, waits for launches or alerts, and
 * compares what was launched and shown. Hint suppression keys are cleared beforehand so the
 * one-time hints can appear.
 */
#include "capture/AnnotationApplication.h"
#include "capture/CaptureSettings.h"
#include "capture/ScreenshotAnnotation.h"
#include "core/SecureDefaults.h"
#include "platform/plist/UserDefaults.h"
#include "tests/capture/CaptureFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The suppression keys of the four hints, cleared in SetUp and checked after failures.
const QStringList hintKeys = {"imageAnnotationInfomationSuppression_Preview_new", "imageAnnotationInfomationSuppression_Skitch_new",
                              "imageAnnotationInfomationSuppression_Napkin_new", "imageAnnotationInfomationSuppression_Annotate_new"};

// Outside applications stand in as scripts first on PATH that write their arguments, one a line, to a log.
class ScreenshotAnnotationTest : public CaptureFixture
{
protected:
    void SetUp() override
    {
        CaptureFixture::SetUp();
        for (const QString &key : hintKeys)
            SecureDefaults::shared().defaults().remove(key);
        // The old PATH is kept so TearDown can restore it, and the scripts' folder is put in front
        // of it.
        m_originalPath = qgetenv("PATH");
        qputenv("PATH", m_programs.path().toUtf8() + ':' + m_originalPath);
        for (const char *program : {"xdg-open", "napkin"})
            installProgram(program);
        // The name holds a semicolon, a command substitution and quotes; it stays intact only if
        // the path reaches the program as one argument and never passes through a shell.
        m_screenshot = m_programs.filePath("Screen Shot; $(touch pwned) 'a'.png");
        pattern(QSize(8, 8)).save(m_screenshot);
    }

    void TearDown() override
    {
        qputenv("PATH", m_originalPath);
        CaptureFixture::TearDown();
    }

    void installProgram(const QString &name)
    {
        QFile script(m_programs.filePath(name));
        script.open(QIODevice::WriteOnly);
        // Each argument goes on its own line of a log named after the script; lines are appended,
        // so repeated launches add up.
        script.write("#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done >> \"$0.log\"\n");
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    }

    QStringList launches(const QString &program) const
    {
        QFile log(m_programs.filePath(program + ".log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        // A missing log means no launch and gives an empty list; empty lines are dropped.
        return QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_programs;
    QByteArray m_originalPath;
    QString m_screenshot;
};


TEST_F(ScreenshotAnnotationTest, OutsideApplicationGetsPathAsOneArgumentAndHintOnlyOnce)
{
    struct Case
    {
        qint64 annotateApp;
        const char *program;
        const char *hintKey;
        const char *hintMessage;
    };
    // Choice 1 goes to xdg-open and choice 3 to the other script.
    const QList<Case> cases = {
        {1, "xdg-open", "imageAnnotationInfomationSuppression_Preview_new",
         "Use the default image application to annotate your screenshot and use the share helper to upload it!"},
        {3, "napkin", "imageAnnotationInfomationSuppression_Napkin_new",
         "Use Napkin to annotate your screenshot and drag the PNG icon at the top right of the window to Ferrywing when you're done!"},
    };
    // One annotation object serves every case and is opened twice per choice. Both opens launch,
    // but the hint shows only the first time and sets its suppression key.
    ScreenshotAnnotation annotation;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        SecureDefaults::shared().setValue(CaptureSettings::annotateApp, c.annotateApp);
        const qsizetype alertsBefore = alerts().size();

        annotation.open(pattern(QSize(8, 8)), m_screenshot);
        annotation.open(pattern(QSize(8, 8)), m_screenshot);
        ASSERT_TRUE(waitFor([&] { return launches(c.program).size() == 2; }));
        // Waits for the hint's alert after both launches.
        ASSERT_TRUE(waitFor([&] { return alerts().size() > alertsBefore; }));
        QCoreApplication::processEvents();  // a second hint would show by now

        EXPECT_EQ(launches(c.program), (QStringList{m_screenshot, m_screenshot}));
        const QList<AlertRequest> shown = alerts().mid(alertsBefore);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().message, c.hintMessage);
        EXPECT_TRUE(shown.first().informativeText.endsWith("\n\nWe won't show this message again."));
        EXPECT_EQ(shown.first().buttons, QStringList{"Got it!"});
        EXPECT_TRUE(SecureDefaults::shared().value(Setting<bool>{.key = c.hintKey}));
    }
    // No file was made by the command embedded in the screenshot's name, either in the working
    // folder or in the scripts' folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(QFile::exists(m_programs.filePath("pwned")));
}

TEST_F(ScreenshotAnnotationTest, ApplicationThatCannotStartOrUnknownChoiceShowsAlert)
{
    struct Case
    {
        qint64 annotateApp;
        const char *message;
    };
    // Choices 2 and 4 name programs with no script on PATH, so they fail to launch; 5 and -1 are
    // unknown choices, and 0 has its own message.
    const QList<Case> cases = {
        {2, "Failed to launch Skitch"},
        {4, "Failed to launch Annotate"},
        {5, "Unable to launch app"},
        {-1, "Unable to launch app"},
        {0, "Unable to open the annotation editor"},
    };
    ScreenshotAnnotation annotation;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.annotateApp);
        SecureDefaults::shared().setValue(CaptureSettings::annotateApp, c.annotateApp);
        const qsizetype alertsBefore = alerts().size();

        annotation.open(pattern(QSize(8, 8)), m_screenshot);
        ASSERT_TRUE(waitFor([&] { return alerts().size() > alertsBefore; }));

        const QList<AlertRequest> shown = alerts().mid(alertsBefore);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().message, c.message);
    }
    // No failure sets a hint key, nothing reaches xdg-open, and the screenshot file is left in
    // place.
    for (const QString &key : hintKeys)
        EXPECT_FALSE(SecureDefaults::shared().value(Setting<bool>{.key = key})) << key.toStdString();
    EXPECT_TRUE(launches("xdg-open").isEmpty());
    EXPECT_TRUE(QFile::exists(m_screenshot));
}

// The texts name the program chosen and what a Linux desktop has: no Mac, no ".app", no Share Extension, no menu bar
// (trays take no drops here).
TEST(AnnotationApplicationTest, TextsNameTheChosenProgramAndNothingOfAMac)
{
    // Choices 1 to 4 each resolve to an application. Each of its four texts, once the name is
    // filled in, must include the name and none of the listed phrases, and must have no
    // placeholder left unfilled.
    for (qint64 annotateApp = 1; annotateApp <= 4; ++annotateApp) {
        const std::optional<AnnotationApplication> application = AnnotationApplication::forSetting(annotateApp);
        ASSERT_TRUE(application) << annotateApp;
        for (const QString &text : {application->hintMessage, application->hintText, application->failureMessage,
                                    application->failureText}) {
            const QString shown = text.arg(application->name);
            EXPECT_TRUE(shown.contains(application->name)) << shown.toStdString();
            for (const char *mac : {".app", "Mac", "Share Extension", "menu bar", "Linux computer", "%1", "%2"})
                EXPECT_FALSE(shown.contains(QLatin1String(mac))) << shown.toStdString();
        }
    }
}

}  // namespace
