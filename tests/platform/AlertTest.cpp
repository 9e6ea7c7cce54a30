/*
 * Tests Alert: run blocks until a button is chosen and returns that button's index, show returns
 * at once and presents later on the main thread, and Escape or the close box yields the harmless
 * button. The message box cases find the modal box with zero-delay timers that re-arm themselves
 * until Alert::run has shown it. They then read the box's texts, default button and icon, and
 * click or dismiss it. The other cases swap in a presenter through Alert::setPresenter so no box
 * appears, and the fixture's TearDown puts the default back.
 */
#include "platform/Alert.h"
#include "platform/Dispatch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class AlertTest : public testing::Test
{
protected:
    // An empty presenter restores the real message box for the next test.
    void TearDown() override { Alert::setPresenter({}); }
};

struct ButtonCase
{
    QStringList buttons;
    // Index into buttons of the button to click, and also the answer run must return.
    int clicked;
};

class AlertMessageBox : public testing::TestWithParam<ButtonCase>
{
};

// Clicks the button titled title in the alert once it is on screen; records what the alert showed.
void clickWhenShown(const QString &title, QStringList *shownTexts, QString *defaultTitle)
{
    // The timer fires only once the modal loop of Alert::run turns. If no box is up yet, the call
    // re-arms itself, so it keeps polling until the box appears.
    QTimer::singleShot(0, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            clickWhenShown(title, shownTexts, defaultTitle);
            return;
        }
        // The texts and the default button's title are recorded before the click. A missing
        // default button is recorded as an empty title, which then fails the check against the
        // first button.
        shownTexts->append(box->text());
        shownTexts->append(box->informativeText());
        *defaultTitle = box->defaultButton() ? box->defaultButton()->text() : QString();
        for (QAbstractButton *button : box->buttons()) {
            // Buttons are matched by their text, not by their position in the box.
            if (button->text() == title)
                button->click();
        }
    });
}

}

TEST_P(AlertMessageBox, ReturnsTheIndexOfTheClickedButtonAndDefaultsToTheFirst)
{
    const ButtonCase &buttonCase = GetParam();
    QStringList shown;
    QString defaultTitle;
    // Must be armed before run, because run blocks in its modal loop until answered. For example,
    // {"Import", "Cancel"} with clicked 1 clicks "Cancel", and run must return 1.
    clickWhenShown(buttonCase.buttons[buttonCase.clicked], &shown, &defaultTitle);
    const int answer = Alert::run({"Import the template?", "It replaces the current one.", buttonCase.buttons});
    EXPECT_EQ(answer, buttonCase.clicked);
    EXPECT_EQ(shown, (QStringList{"Import the template?", "It replaces the current one."}));
    EXPECT_EQ(defaultTitle, buttonCase.buttons.first());
}

TEST_F(AlertTest, AnInformationalAlertShowsTheInformationIconAndAnyOtherTheWarning)
{
    for (const bool informational : {false, true}) {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        // A repeating zero-interval timer polls until a box is up and then stops itself. A new one
        // is made for each pass of the loop.
        QTimer answer;
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                answer.stop();
                icon = box->icon();
                // Any button ends the modal run; only the icon matters here.
                box->buttons().first()->click();
            }
        });
        answer.start();
        AlertRequest request{"Imported.", {}};
        request.informational = informational;
        Alert::run(request);
        EXPECT_EQ(icon, informational ? QMessageBox::Information : QMessageBox::Warning);
    }
}

// The button sets of the program's alerts; Escape and the window's close box must take the harmless answer.
struct EscapeCase
{
    const char *alert;
    QStringList buttons;
    // What run must return after the dismissal: the index of the Cancel button, or 0 when the
    // alert has a single button.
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
        // Each button set is tried with both ways of dismissing, as combined in the instantiation
        // below.
        if (dismissal == Dismissal::EscapeKey)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->close();
        // An alert that ignored the dismissal would wait forever: end it with an answer no case expects.
        QTimer::singleShot(0, box, [box] {
            // This timer is parented to box, so it is dropped if the box is already gone. An
            // answer of -1 matches no safeAnswer, so a box that ignored the dismissal fails the
            // case instead of hanging it.
            if (box->isVisible())
                box->done(-1);
        });
    });
}

TEST_P(AlertDismissal, TakesTheCancelOrOnlyButton)
{
    const auto &[alert, dismissal] = GetParam();
    dismissWhenShown(dismissal);
    EXPECT_EQ(Alert::run({alert.alert, {}, alert.buttons}), alert.safeAnswer) << alert.alert;
}

// Six button sets times two ways of dismissing gives twelve cases.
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

INSTANTIATE_TEST_SUITE_P(Buttons, AlertMessageBox,
                         testing::Values(ButtonCase{{"Cancel"}, 0}, ButtonCase{{"Import", "Cancel"}, 0},
                                         ButtonCase{{"Import", "Cancel"}, 1},
                                         ButtonCase{{"Save", "Cancel", "Don't Save"}, 2}));

TEST_F(AlertTest, RunFromAWorkerWaitsForTheAnswerGivenOnTheMainThread)
{
    std::atomic_bool presentedOnMain = false;
    Alert::setPresenter([&](const AlertRequest &request) {
        presentedOnMain = Dispatch::isMainThread();
        // Answers with the last index, so two buttons give 1, which the worker must receive.
        return static_cast<int>(request.buttons.size()) - 1;
    });
    std::atomic_int answer = -1;
    std::atomic_bool done = false;
    std::thread worker([&] {
        answer = Alert::run({"Upload failed", {}, {"OK", "Retry"}});
        done = true;
    });
    // Waiting with qWaitFor keeps the main event loop turning, and the presenter needs that loop
    // to run. Joining the worker at once would block the main thread while the worker waits on it.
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
    // Nothing has been presented yet, not even the call made on the main thread, because show
    // defers its work there too.
    EXPECT_TRUE(presented.isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return presented.size() == 2; }, 5000));
    // The alerts are presented in the order they were shown.
    EXPECT_EQ(presented, (QStringList{"Connection failed", "Upload failed"}));
}
