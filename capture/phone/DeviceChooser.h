#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDialog;
class QObject;

// The modal alert that asks which of several connected devices to capture: a message, an informative text and a
// list of the devices' names with one preselected, answered with "Select device" or "Cancel". Main thread only; it
// opens without a local event loop and answers after the asking handler has returned. Tests replace the presenter
// to answer it.
class DeviceChooser
{
public:
    struct Request
    {
        QString message;
        QString informativeText;
        QStringList names;
        int selected = 0;
    };
    // The index of the chosen device; nullopt when cancelled.
    using Presenter = std::function<std::optional<int>(const Request &request)>;
    using Chosen = std::function<void(std::optional<int> index)>;

    // Shows the chooser and returns; chosen gets the answer unless context is deleted first.
    static void choose(const Request &request, Chosen chosen, QObject *context);
    // The index of the device captured last, else the first.
    static int preselected(const QStringList &identifiers, const QString &lastUsed);
    static void setPresenter(Presenter presenter);  // empty restores the dialog
    // The dialog as choose() shows it, not yet shown.
    static QDialog *makeDialog(const Request &request);
};
