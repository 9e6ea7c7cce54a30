/*
 * Tests Alert on top of QMessageBox and a replaceable presenter. ask shows a message with buttons
 * and later calls a completion with the chosen index, run blocks a worker until the main thread
 * answers, and show returns at once and presents later. The box only appears once the event loop
 * runs, so tests click, close or press Escape on it through timers queued before asking. Other
 * tests install a presenter with setPresenter, which the AlertTest fixture clears after each test.
 */
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace {

class AlertTest : public testing::Test
{
protected:
    // Clears any presenter a test installed, so the next test falls back to the message box.
    void TearDown() override { Alert::setPresenter({}); }
};

struct ButtonCase
{
    QStringList buttons;
    // Index into buttons of the button to press, which is also the answer expected back.
    int clicked;
};

class AlertMessageBox : public testing::TestWithParam<ButtonCase>
{
};

// Clicks the button titled title in the alert once it is on screen; records what the alert showed.
void clickWhenShown(const QString &title, QStringList *shownTexts, QString *defaultTitle)
{
    // Requeues itself on each pass of the event loop until the alert is the active modal widget,
    // then records its main and informative text and its default button's title before clicking.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            clickWhenShown(title, shownTexts, defaultTitle);
            return;
        }
        shownTexts->append(box->text());
        shownTexts->append(box->informativeText());
        *defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == title)
                button->click();
        }
    });
}

// Asks on the main thread and waits in the test, as the program's handlers never do, for the answer.
int askAndWait(const AlertRequest &request)
{
    // -2 differs from every button index and from the -1 that a forced close gives, and the wait
    // ends when the completion replaces it.
    int answer = -2;
    Alert::ask(request, [&answer](int button) { answer = button; });
    // qWaitFor runs the event loop, which both shows the box and lets the queued timers act on it,
    // and gives up after five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&answer] { return answer != -2; }, 5000)) << request.message.toStdString();
    return answer;
}


TEST_P(AlertMessageBox, ReturnsTheIndexOfTheClickedButtonAndDefaultsToTheFirst)
{
    const ButtonCase &buttonCase = GetParam();
    QStringList shown;
    QString defaultTitle;
    clickWhenShown(buttonCase.buttons[buttonCase.clicked], &shown, &defaultTitle);
    const int answer = askAndWait({"Import the template?", "It replaces the current one.", buttonCase.buttons});
    EXPECT_EQ(answer, buttonCase.clicked);
    EXPECT_EQ(shown, (QStringList{"Import the template?", "It replaces the current one."}));
    // Whatever is clicked, the first button given must be the box's default.
    EXPECT_EQ(defaultTitle, buttonCase.buttons.first());
}

TEST_F(AlertTest, AnInformationalAlertShowsTheInformationIconAndAnyOtherTheWarning)
{
    for (const bool informational : {false, true}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // Each pass uses a repeating zero-interval timer that stops itself once a box is up,
        // taking its icon before answering with the first button.
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answer.stop();
                icon = box->icon();
                box->buttons().first()->click();
            }
        });
        answer.start();
        AlertRequest request{"Imported.", {}};
        request.informational = informational;
        askAndWait(request);
        EXPECT_EQ(icon, informational ? QMessageBox::Information : QMessageBox::Warning);
    }
}

// The button sets of the program's alerts; Escape and the window's close box must take the harmless answer.
struct EscapeCase
{
    const char *alert;
    QStringList buttons;
    // Index the dismissal must yield. For example, it is 1 for Import and Cancel, where Cancel is
    // second.
    int safeAnswer;
};

enum class Dismissal { EscapeKey, CloseWindow };

class AlertDismissal : public testing::TestWithParam<std::tuple<EscapeCase, Dismissal>>
{
};

void dismissWhenShown(Dismissal dismissal)
{
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            dismissWhenShown(dismissal);
            return;
        }
        if (dismissal == Dismissal::EscapeKey)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
        // An alert that ignored the dismissal would wait forever: end it with an answer no case expects.
        QTimer::singleShot(0, box, [box] {
            if (box->isVisible())
                box->done(-1);
        });
    });
}

TEST_P(AlertDismissal, TakesTheCancelOrOnlyButton)
{
    const auto &[alert, dismissal] = GetParam();
    dismissWhenShown(dismissal);
    EXPECT_EQ(askAndWait({alert.alert, {}, alert.buttons}), alert.safeAnswer) << alert.alert;
}

// Every alert case runs once with Escape and once with the close box, twelve combinations in all.
INSTANTIATE_TEST_SUITE_P(
    ProgramAlerts, AlertDismissal,
    testing::Combine(
        testing::Values(EscapeCase{"delete the selected connection", {"Cancel", "Delete"}, 0},
                        EscapeCase{"no connection yet", {"Cancel", "Open Preferences"}, 0},
                        EscapeCase{"import a landing page", {"Import", "Cancel"}, 1},
                        EscapeCase{"landing page unreadable", {"Cancel"}, 0},
                        EscapeCase{"annotation editor hint", {"Got it!"}, 0},
                        EscapeCase{"every single-button alert", {"OK"}, 0}),
        testing::Values(Dismissal::EscapeKey, Dismissal::CloseWindow)));

// The last case clicks Don't Save, so an index past the first two comes back as 2.
INSTANTIATE_TEST_SUITE_P(Buttons, AlertMessageBox,
                         testing::Values(ButtonCase{{"Cancel"}, 0}, ButtonCase{{"Import", "Cancel"}, 0},
                                         ButtonCase{{"Import", "Cancel"}, 1},
                                         ButtonCase{{"Save", "Cancel", "Don't Save"}, 2}));

TEST_F(AlertTest, RunFromAWorkerWaitsForTheAnswerGivenOnTheMainThread)
{
    std::atomic_bool presentedOnMain = false;
    // The presenter answers with the last button's index, so for OK and Retry the worker's run
    // must return 1.
    Alert::setPresenter([&](const AlertRequest &request) {
        presentedOnMain = Dispatch::isMainThread();
        return static_cast<int>(request.buttons.size()) - 1;
    });
    std::atomic_int answer = -1;
    std::atomic_bool done = false;
    std::thread worker([&] {
        answer = Alert::run({"Upload failed", {}, {"OK", "Retry"}});
        done = true;
    });
    // The presenter can only run while the main thread turns its event loop here, and the worker
    // stays blocked in run until it has.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(answer, 1);
    EXPECT_TRUE(presentedOnMain);
}

TEST_F(AlertTest, ShowReturnsAtOnceAndPresentsLaterOnTheMainThread)
{
    QStringList presented;
    Alert::setPresenter([&](const AlertRequest &request) {
        EXPECT_TRUE(Dispatch::isMainThread());
        presented << request.message;
        return 0;
    });
    Alert::show({"Connection failed", {}});
    std::thread([] { Alert::show({"Upload failed", {}}); }).join();
    // Neither show, from the main thread or from a worker, has presented before the event loop
    // runs; afterwards both arrive in the order posted.
    EXPECT_TRUE(presented.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented.size() == 2; }, 5000));
    EXPECT_EQ(presented, (QStringList{"Connection failed", "Upload failed"}));
}

TEST_F(AlertTest, AskReturnsBeforeTheAnswerWhichArrivesOnceTheAskingHandlerHasReturned)
{
    for (const bool messageBox : {false, true}) {
        SCOPED_TRACE(messageBox ? "message box" : "presenter");
        if (!messageBox)
            Alert::setPresenter([](const AlertRequest &) { return 1; });
        int answer = -1;
        bool handlerReturned = false;
        bool answeredAfterHandler = false;
        // The ask comes from inside an event-loop handler. handlerReturned is set only after ask
        // returns, so answeredAfterHandler records whether the completion waited past the handler.
        QTimer::singleShot(0, [&] {
            Alert::ask({"Delete the connection?", {}, {"Cancel", "Delete"}}, [&](int button) {
                answer = button;
                answeredAfterHandler = handlerReturned;
            });
            handlerReturned = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return handlerReturned; }, 5000));
        if (messageBox) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "the box stays open after ask has returned";
            EXPECT_EQ(answer, -1);
            // Clicks Delete, index 1, the same answer the presenter pass returns.
            box->buttons().at(1)->click();
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer != -1; }, 5000));
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(answeredAfterHandler);
        // Cleared inside the loop, so the message-box pass does not reuse the first pass's
        // presenter.
        Alert::setPresenter({});
    }
}

// Stands for a socket or a menu whose handler asks and acts on itself once answered.
class Asker : public QObject
{
public:
    explicit Asker(QList<int> &answers) : m_answers(answers) {}
    void askFromHandler()
    {
        // The third argument is the asker itself, and the deleted cases expect no answer once it
        // is gone.
        Alert::ask({"Import the template?", {}, {"Import", "Cancel"}}, [this](int button) {
            m_lastAnswer = button;
            m_answers << button;
        }, this);
    }

private:
    QList<int> &m_answers;
    // Written by the completion, so a completion run after deletion would touch freed memory.
    int m_lastAnswer = -1;
};

TEST_F(AlertTest, NoAnswerReachesAnAskerDeletedBeforeTheAnswer)
{
    // Under AddressSanitizer, a completion run for a deleted asker writes into freed memory.
    for (const bool messageBox : {false, true}) {
        for (const bool deleted : {false, true}) {
            SCOPED_TRACE(std::string(messageBox ? "message box" : "presenter") + (deleted ? ", deleted" : ""));
            // An empty Presenter brings back the message box; the other choice answers 0 without
            // showing anything.
            Alert::setPresenter(messageBox ? Alert::Presenter() : [](const AlertRequest &) { return 0; });
            QList<int> answers;
            auto asker = std::make_unique<Asker>(answers);
            asker->askFromHandler();
            if (deleted)
                asker.reset();
            if (messageBox) {
                auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
                ASSERT_NE(box, nullptr);
                box->buttons().first()->click();
            }
            // The answer comes through the event loop; a deleted asker would have had it within the same time.
            const QList<int> expected = deleted ? QList<int>{} : QList<int>{0};
            (void)QTest::qWaitFor([&] { return answers == QList<int>{0}; }, deleted ? 50 : 5000);
            EXPECT_EQ(answers, expected);
        }
    }
}

}  // namespace
