#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

struct AlertRequest
{
    // Every member has an initializer, so a request names only the ones it needs.
    QString message{};
    QString informativeText{};
    QStringList buttons{QStringLiteral("OK")};  // the first is the default
    bool informational = false;  // an information icon instead of the warning one
    QString suppression{};       // the text of a check box that lets the user turn the question off; empty: none
};

// Warning alerts, always shown on the main thread. Tests replace the presenter to record alerts.
// Escape and closing the window choose the button titled "Cancel", as on the desktops whose alerts these are; an
// alert with a single button takes it; any other alert has to be answered with a button.
//
// The main thread never waits for an answer in a local event loop: a socket, menu or timer whose handler shows an
// alert may be deleted while such a loop runs, and the handler would return into freed memory. Code on the main
// thread asks and continues in the completion, which runs after the handler that asked has returned.
class Alert
{
public:
    using Presenter = std::function<int(const AlertRequest &)>;  // returns the index of the chosen button
    using Answered = std::function<void(int button)>;
    // Added to the button's index when the suppression box was ticked (presenters of tests add it too).
    static constexpr int suppressionTicked = 1 << 16;

    // Shows the alert on the main thread and returns at once; answered gets the index of the chosen button,
    // unless context (an object of the main thread) is deleted first.
    static void ask(const AlertRequest &request, Answered answered = {}, QObject *context = nullptr);
    // Shows it later on the main thread; the caller does not wait.
    static void show(const AlertRequest &request);
    // From a worker thread only: blocks the worker until answered on the main thread.
    static int run(const AlertRequest &request);
    static void setPresenter(Presenter presenter);  // empty restores the message box
};
