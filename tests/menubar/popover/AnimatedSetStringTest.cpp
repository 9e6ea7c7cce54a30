/*
 * Tests the fading text change on a QLabel: a new text fades the old one out, is set, then fades
 * in, and a text equal to the shown one is left alone. The label's fade state is read through
 * AnimatedSetString::isAnimating and opacity, and each wait polls with QTest::qWaitFor for up to
 * settleMs. Later requests during a fade, an immediate setStringValue, and deleting the label
 * mid-fade are each checked to end with the right text and no fade left running.
 */
#include "menubar/popover/AnimatedSetString.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The longest any single wait polls; qWaitFor returns false once it passes.
constexpr int settleMs = 2000;

bool settled(const QLabel &label)
{
    // Both parts are needed, because a label is still at full opacity at the very start of a fade,
    // as the fade-out test shows.
    return !AnimatedSetString::isAnimating(&label) && AnimatedSetString::opacity(&label) == 1.0;
}

// A fade started now on a label of its own ends no earlier than any fade started before it would have: what a
// stopped or deleted fade would still do has happened by then.
bool waitForAFadeStartedNow()
{
    QLabel sentinel("before");
    AnimatedSetString::setAnimatedStringValue(&sentinel, "after");
    // False if the sentinel's fade has not settled within settleMs.
    return QTest::qWaitFor([&] { return settled(sentinel); }, settleMs);
}
}

TEST(AnimatedSetString, TheLastRequestedTextIsTheOneLeftShowing)
{
    struct Case {
        const char *what;
        QString shown;
        QStringList requests;
    };
    // Every case ends on the last request, whether the text goes back to the shown one, changes
    // twice at once, or repeats the pending text.
    const QList<Case> cases = {
        {"one new text", "A", {"B"}},
        {"back to the shown text while fading out", "X", {"A", "X"}},
        {"two new texts at once", "X", {"A", "B"}},
        {"a new text, then the same again", "X", {"A", "A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QLabel label(c.shown);
        for (const QString &text : c.requests)
            AnimatedSetString::setAnimatedStringValue(&label, text);
        // The text is compared only once the label has settled, so a fade still under way cannot
        // leave the wrong text showing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return settled(label); }, settleMs));
        EXPECT_EQ(label.text(), c.requests.last());
    }
}

TEST(AnimatedSetString, EqualTextRunsNoFade)
{
    QLabel label("Successfully uploaded!");
    // The request equals the shown text, so no fade starts and the opacity stays at 1.
    AnimatedSetString::setAnimatedStringValue(&label, "Successfully uploaded!");
    EXPECT_FALSE(AnimatedSetString::isAnimating(&label));
    EXPECT_EQ(AnimatedSetString::opacity(&label), 1.0);
}

TEST(AnimatedSetString, OldTextFadesOutBeforeTheNewOneShows)
{
    QLabel label("old");
    AnimatedSetString::setAnimatedStringValue(&label, "new");
    // The text is not swapped until the fade-out ends.
    EXPECT_EQ(label.text(), "old");
    EXPECT_TRUE(AnimatedSetString::isAnimating(&label));
    // A falling opacity shows that the fade-out is really running, not just flagged.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AnimatedSetString::opacity(&label) < 1.0; }, settleMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(label); }, settleMs));
    EXPECT_EQ(label.text(), "new");
}

TEST(AnimatedSetString, ANewTextWhileFadingInFadesAgain)
{
    QLabel label("X");
    AnimatedSetString::setAnimatedStringValue(&label, "A");
    // Waiting until "A" shows puts the second request inside the fade-in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return label.text() == "A"; }, settleMs));
    AnimatedSetString::setAnimatedStringValue(&label, "B");
    EXPECT_TRUE(QTest::qWaitFor([&] { return settled(label); }, settleMs));
    EXPECT_EQ(label.text(), "B");
}

TEST(AnimatedSetString, SettingAtOnceEndsARunningFade)
{
    QLabel label("Successfully uploaded!");
    AnimatedSetString::setAnimatedStringValue(&label, "Successfully deleted!");
    // Setting at once with an empty text must stop the fade from the line above.
    AnimatedSetString::setStringValue(&label, QString());
    EXPECT_TRUE(settled(label));
    // Waiting out a later fade gives the stopped one time to fire anything left, which would
    // overwrite the empty text.
    ASSERT_TRUE(waitForAFadeStartedNow());
    EXPECT_EQ(label.text(), QString());
}

TEST(AnimatedSetString, LabelDeletedDuringTheFade)
{
    auto *label = new QLabel("before");
    AnimatedSetString::setAnimatedStringValue(label, "after");
    // The label is deleted only once its fade has visibly begun.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AnimatedSetString::opacity(label) < 1.0; }, settleMs));
    delete label;
    // A later fade settling shows that the fade on the deleted label came to nothing that stopped
    // the event loop.
    EXPECT_TRUE(waitForAFadeStartedNow());
}
