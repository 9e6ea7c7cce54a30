/*
 * Shows alerts on the main thread through a replaceable presenter. run returns the presenter's
 * answer and show does not wait for one. The default presenter is a modal QMessageBox whose answer
 * is the index of the clicked button.
 */
#include "platform/Alert.h"

#include "platform/Dispatch.h"

#include <QMessageBox>
#include <QPushButton>

#include <mutex>

namespace {

const QString cancelTitle = QStringLiteral("Cancel");

// Only the cancel button may have the reject role: Qt makes a lone reject button the Escape button, whatever it
// says. The layout of the desktop then places them as usual.
QMessageBox::ButtonRole roleFor(const QString &title, qsizetype index)
{
    if (title == cancelTitle)
        return QMessageBox::RejectRole;
    // Example: titles OK, Cancel and Delete get the accept, reject and action roles.
    return index == 0 ? QMessageBox::AcceptRole : QMessageBox::ActionRole;
}

int presentMessageBox(const AlertRequest &request)
{
    // With no titles given, a single OK button is used, so buttons.first() below always exists.
    const QStringList titles = request.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : request.buttons;
    QMessageBox box(request.informational ? QMessageBox::Information : QMessageBox::Warning, QString(),
                    request.message);
    box.setInformativeText(request.informativeText);
    QList<QAbstractButton *> buttons;
    for (qsizetype i = 0; i < titles.size(); ++i)
        buttons << box.addButton(titles[i], roleFor(titles[i], i));
    box.setDefaultButton(qobject_cast<QPushButton *>(buttons.first()));
    const qsizetype cancel = titles.indexOf(cancelTitle);
    if (cancel >= 0)
        box.setEscapeButton(buttons[cancel]);
    box.exec();
    // Returns -1 when the clicked button is not one of those added.
    return static_cast<int>(buttons.indexOf(box.clickedButton()));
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

Alert::Presenter currentPresenter()
{
    std::lock_guard lock(presenterMutex());
    // The presenter is copied under the lock and called outside it, so a presenter may itself call
    // setPresenter.
    return customPresenter() ? customPresenter() : Alert::Presenter(presentMessageBox);
}

}

int Alert::run(const AlertRequest &request)
{
    int answer = 0;
    Dispatch::mainSync([&] { answer = currentPresenter()(request); });
    return answer;
}

void Alert::show(const AlertRequest &request)
{
    // The request is captured by value, so the caller's object need not outlive show.
    Dispatch::main([request] { currentPresenter()(request); });
}

void Alert::setPresenter(Presenter presenter)
{
    std::lock_guard lock(presenterMutex());
    customPresenter() = std::move(presenter);
}
