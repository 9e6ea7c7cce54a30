#include "capture/ScreenRecording/HiddenWindows.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The order in which windows are shown.
class ShowOrder : public QObject
{
public:
    QList<const QObject *> shown;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            shown.append(watched);
        return false;
    }
};
}

// Where the desktop places a window shown again as a new one, a dialog shown before its parent has none, and comes
// back as a window of its own behind it: each window comes back after the one it was opened from.
TEST(HiddenWindows, ShowsEachWindowAgainAfterTheOneItWasOpenedFrom)
{
    const ScopedEnvironment noSway("SWAYSOCK", QByteArray());
    std::vector<std::unique_ptr<QWidget>> windows;
    QList<std::pair<const QWidget *, const QWidget *>> parents;
    // Enough chains that the program's own list of windows is unlikely to hold them in order by chance.
    for (int chain = 0; chain < 8; ++chain) {
        auto window = std::make_unique<QWidget>();
        auto *dialog = new QDialog(window.get());
        auto *question = new QDialog(dialog);
        parents.append(std::pair<const QWidget *, const QWidget *>(dialog, window.get()));
        parents.append(std::pair<const QWidget *, const QWidget *>(question, dialog));
        window->show();
        dialog->show();
        question->show();
        windows.push_back(std::move(window));
    }
    HiddenWindows hidden;
    bool gone = false;
    hidden.hideAllBut(nullptr, qApp, [&gone] { gone = true; });
    ASSERT_TRUE(gone);
    for (const auto &window : windows)
        ASSERT_FALSE(window->isVisible());

    ShowOrder order;
    qApp->installEventFilter(&order);
    hidden.showAgain();
    qApp->removeEventFilter(&order);
    for (const auto &[child, parent] : parents) {
        EXPECT_TRUE(child->isVisible());
        EXPECT_LT(order.shown.indexOf(parent), order.shown.indexOf(child));
    }
}
