/*
 * Asks the user to pick one device from a list, either through a presenter set with setPresenter
 * or through a dialog that is application-modal but does not block. On both paths the answer comes
 * later from the event loop, tied to the context object, as an index into the request's names or
 * nullopt.
 */
#include "capture/phone/DeviceChooser.h"

#include "capture/phone/PhoneStrings.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize listSize(300, 26);
// As wide as a desktop alert, so the informative text reads in few lines.
constexpr int dialogWidth = 420;

DeviceChooser::Presenter &presenter()
{
    // A function-local static, made on first use and shared by every call of choose and
    // setPresenter.
    static DeviceChooser::Presenter instance;
    return instance;
}

QLabel *addLabel(QVBoxLayout *layout, const QString &text, bool bold)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    layout->addWidget(label);
    return label;
}

}

void DeviceChooser::choose(const Request &request, Chosen chosen, QObject *context)
{
    if (presenter()) {
        // The presenter is asked now, but its answer goes out through a zero-delay timer. chosen
        // therefore runs after choose has returned, as with the dialog, and not at all if context
        // is deleted first.
        QTimer::singleShot(0, context, [chosen, answer = presenter()(request)] { chosen(answer); });
        return;
    }
    QDialog *dialog = makeDialog(request);
    // The dialog deletes itself once closed, so nothing else has to own it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    QObject::connect(dialog, &QDialog::finished, context, [dialog, chosen](int result) {
        // On accept the index comes from the dialog's combo box; a reject or a close gives
        // nullopt.
        chosen(result == QDialog::Accepted ? std::optional(dialog->findChild<QComboBox *>()->currentIndex())
                                           : std::nullopt);
    });
    // Modal for the whole program as it has no parent window; open() would make it modal to nothing.
    dialog->show();
}

int DeviceChooser::preselected(const QStringList &identifiers, const QString &lastUsed)
{
    // indexOf gives -1 when lastUsed is absent, which becomes 0. For ["a","b"], "c" preselects
    // index 0 and "b" preselects index 1.
    return std::max(0, static_cast<int>(identifiers.indexOf(lastUsed)));
}

void DeviceChooser::setPresenter(Presenter presenter)
{
    ::presenter() = std::move(presenter);
}

QDialog *DeviceChooser::makeDialog(const Request &request)
{
    // Made without a parent; it belongs to the caller until choose has it delete itself on close.
    auto *dialog = new QDialog;
    dialog->setObjectName(QStringLiteral("deviceChooser"));
    dialog->setWindowTitle(request.message);
    dialog->setMinimumWidth(dialogWidth);
    auto *layout = new QVBoxLayout(dialog);
    addLabel(layout, request.message, true);
    addLabel(layout, request.informativeText, false);
    auto *devices = new QComboBox;
    devices->setObjectName(QStringLiteral("devices"));
    devices->setEditable(false);
    devices->setFixedSize(listSize);
    devices->addItems(request.names);
    devices->setCurrentIndex(request.selected);
    layout->addWidget(devices);
    auto *buttons = new QDialogButtonBox;
    // Select device is the default button, so Return accepts.
    buttons->addButton(PhoneStrings::selectDevice, QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(PhoneStrings::cancel, QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}
