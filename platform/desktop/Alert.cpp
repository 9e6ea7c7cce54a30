#include "platform/desktop/Alert.h"

#include "platform/base/Dispatch.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <future>
#include <mutex>

namespace {

const QString cancelTitle = QStringLiteral("Cancel");

// Only the cancel button may have the reject role: Qt makes a lone reject button the Escape button, whatever it
// says. The layout of the desktop then places them as usual.
QMessageBox::ButtonRole roleFor(const QString &title, qsizetype index)
{
    if (title == cancelTitle)
        return QMessageBox::RejectRole;
    return index == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole;
}

// Opened without waiting: the answer arrives through finished, once the box is closed.
void presentMessageBox(const AlertRequest &request, const std::function<void(int)> &answered)
{
    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    auto *box = new QMessageBox(request.informational ? QMessageBox::Information : QMessageBox::Warning, QString(),
                                request.message);
    box->setInformativeText(request.informativeText);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons << box->addButton(titles[i], roleFor(titles[i], i));
    box->setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    const qsizetype cancel = titles.indexOf(cancelTitle);
    if (cancel >= 0)
        box->setEscapeButton(buttons[cancel]);
    if (!request.suppression.isEmpty())
        box->setCheckBox(new QCheckBox(request.suppression, box));
    // Closing the window sets the button it chose only after finished, so the answer is read once the close is over.
    QObject::connect(box, &QDialog::finished, box, [box, buttons, answered] {
        QTimer::singleShot(0, box, [box, buttons, answered] {
            const int button = static_cast<int>(buttons.indexOf(box->clickedButton()));
            const bool ticked = box->checkBox() && box->checkBox()->isChecked() && button >= 0;
            answered(button + (ticked ? Alert::suppressionTicked : 0));
            box->deleteLater();
        });
    });
    // Modal for the whole program, as the alerts of the desktop are, but shown without a local event loop.
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
}

std::mutex &presenterMutex()
{
    static std::mutex mutex;
    return mutex;
}

Alert::Presenter &customPresenter()
{
    static Alert::Presenter presenter;
    return presenter;
}

Alert::Presenter customPresenterCopy()
{
    std::lock_guard lock(presenterMutex());
    return customPresenter();
}

// Runs answered after the current handler has returned, and not at all once context is gone.
void answerLater(QObject *context, const Alert::Answered &answered, int button)
{
    if (answered)
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [answered, button] { answered(button); });
}

}

void Alert::ask(const AlertRequest &request, Answered answered, QObject *context)
{
    if (!Dispatch::isMainThread()) {
        QPointer<QObject> guard = context;
        Dispatch::main([request, answered, guard, guarded = context != nullptr] {
            if (!guarded || guard)
                ask(request, answered, guard);
        });
        return;
    }
    QPointer<QObject> guard = context;
    const bool guarded = context != nullptr;
    auto deliver = [guard, guarded, answered](int button) {
        if (guarded && !guard)
            return;
        answerLater(guard, answered, button);
    };
    if (Presenter presenter = customPresenterCopy()) {
        deliver(presenter(request));
        return;
    }
    presentMessageBox(request, deliver);
}

void Alert::show(const AlertRequest &request)
{
    Dispatch::main([request] { ask(request); });
}

int Alert::run(const AlertRequest &request)
{
    if (Dispatch::isMainThread())
        qFatal("Alert::run on the main thread would wait for an answer only the main thread can give: use Alert::ask");
    std::promise<int> answer;
    Dispatch::main([&answer, request] { ask(request, [&answer](int button) { answer.set_value(button); }); });
    return answer.get_future().get();
}

void Alert::setPresenter(Presenter presenter)
{
    std::lock_guard lock(presenterMutex());
    customPresenter() = std::move(presenter);
}
