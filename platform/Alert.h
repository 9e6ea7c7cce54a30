#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct AlertRequest
{
    QString message;
    QString informativeText;
    QStringList buttons{QStringLiteral("OK")};  // the first is the default
    bool informational = false;  // an information icon instead of the warning one
};

// Modal warning alerts, always shown on the main thread. Tests replace the presenter to record alerts.
// Escape and closing the window choose the button titled "Cancel", as on the desktops whose alerts these are; an
// alert with a single button takes it; any other alert has to be answered with a button.
class Alert
{
public:
    using Presenter = std::function<int(const AlertRequest &)>;  // returns the index of the chosen button

    // Blocks the caller until answered (dispatches to the main thread when needed).
    static int run(const AlertRequest &request);
    // Shows it later on the main thread; the caller does not wait.
    static void show(const AlertRequest &request);
    static void setPresenter(Presenter presenter);  // empty restores the message box
};
