/*
 * Checks the device chooser both as a built dialog and through choose, which opens the dialog
 * modally, returns at once and later calls back with the chosen index, or std::nullopt when
 * cancelled or closed. The tests find the dialog as the active modal widget and answer it by
 * clicking buttons by their text. The callback is tied to an asker object, and a deleted asker
 * gets no answer while the dialog still deletes itself.
 */
#include "capture/phone/DeviceChooser.h"
#include "capture/phone/PhoneStrings.h"
#include "tests/support/BuildTree.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace {

// Title, explanation, two serials, and index 1 preselected as the one used last.
const DeviceChooser::Request twoPhones{PhoneStrings::androidChooser, PhoneStrings::androidChooserText,
                                       {"emulator-5554", "R58M123ABC"}, 1};

// Label texts first, then push-button texts, each in findChildren order.
QStringList texts(const QDialog &dialog)
{
    QStringList shown;
    for (const QLabel *label : dialog.findChildren<QLabel *>())
        shown << label->text();
    for (const QAbstractButton *button : dialog.findChildren<QPushButton *>())
        shown << button->text();
    return shown;
}

// Clicks every push button with this text, not only the first.
void click(QDialog &dialog, const QString &text)
{
    for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->text() == text)
            button->click();
    }
}

}

// The dialog as the user sees it, written to test-output/phone/ for a person to look at.
TEST(DeviceChooserTest, ShowsTheDevicesWithTheOneUsedLastSelected)
{
    // The caller owns the dialog makeDialog returns.
    const std::unique_ptr<QDialog> dialog(DeviceChooser::makeDialog(twoPhones));
    dialog->show();
    const auto *devices = dialog->findChild<QComboBox *>();
    ASSERT_NE(devices, nullptr);
    EXPECT_FALSE(devices->isEditable());
    // The device list has a fixed size of 300 by 26 pixels.
    EXPECT_EQ(devices->size(), QSize(300, 26));
    EXPECT_EQ(devices->count(), 2);
    // Index 1 of twoPhones is preselected.
    EXPECT_EQ(devices->currentText(), "R58M123ABC");
    EXPECT_EQ(texts(*dialog), QStringList({PhoneStrings::androidChooser, PhoneStrings::androidChooserText,
                                           "Select device", "Cancel"}));

    const QString folder = BuildTree::testOutput("phone");
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/device-chooser.png");
    EXPECT_TRUE(dialog->grab().save(path)) << path.toStdString();
    // Printed so a person can find the picture in the test log.
    std::printf("screenshot: %s\n", qPrintable(path));
}

TEST(DeviceChooserTest, AnswersWithTheChosenIndexOrNothing)
{
    struct Case
    {
        const char *what;
        std::function<void(QDialog &)> answer;
        std::optional<int> chosen;
    };
    const QList<Case> cases = {
        {"preselected one taken", [](QDialog &dialog) { click(dialog, "Select device"); }, 1},
        {"other one chosen",
         [](QDialog &dialog) {
             dialog.findChild<QComboBox *>()->setCurrentIndex(0);
             click(dialog, "Select device");
         },
         0},
        {"cancelled", [](QDialog &dialog) { click(dialog, "Cancel"); }, std::nullopt},
        {"closed", [](QDialog &dialog) { dialog.reject(); }, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QObject asker;
        // The outer optional tells whether the callback ran, the inner one what it answered, so a
        // cancel is told apart from no answer.
        std::optional<std::optional<int>> answer;
        DeviceChooser::choose(twoPhones, [&answer](std::optional<int> chosen) { answer = chosen; }, &asker);
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr) << "open once choose has returned";
        // choose returns before any answer, so nothing may have arrived yet.
        EXPECT_FALSE(answer);
        c.answer(*dialog);
        // The answer may come later from the event loop, so it is awaited for up to three seconds.
        ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 3000));
        EXPECT_EQ(*answer, c.chosen);
    }
}

// The capture that asked may be gone by the time the user answers.
TEST(DeviceChooserTest, NoAnswerReachesAnAskerDeletedMeanwhile)
{
    // The asker is deleted while the dialog is open; the click must then neither call back nor
    // leave the dialog alive.
    bool answered = false;
    auto asker = std::make_unique<QObject>();
    DeviceChooser::choose(twoPhones, [&answered](std::optional<int>) { answered = true; }, asker.get());
    QPointer<QDialog> dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_FALSE(dialog.isNull());
    asker.reset();
    click(*dialog, "Select device");
    // QPointer becomes null once the dialog has been deleted.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 3000)) << "the answered chooser is deleted";
    EXPECT_FALSE(answered);
}
