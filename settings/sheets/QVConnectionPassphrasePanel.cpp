#include "settings/sheets/QVConnectionPassphrasePanel.h"

#include "settings/SettingsStrings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

QVConnectionPassphrasePanel::QVConnectionPassphrasePanel(const Names &names, const QString &title,
                                                         const QString &message, const QString &confirm,
                                                         QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QString::fromLatin1(names.panel));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);

    auto *text = new QLabel(message);
    text->setWordWrap(true);
    m_passphrase = new QLineEdit;
    m_passphrase->setObjectName(QString::fromLatin1(names.passphrase));
    m_passphrase->setEchoMode(QLineEdit::Password);
    // A button becomes the sheet's default only inside it: otherwise the sheet makes its first button, Cancel,
    // the default when it shows, and Return cancels.
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(SettingsStrings::Editor::cancel, QDialogButtonBox::RejectRole);
    QPushButton *confirmButton = buttons->addButton(confirm, QDialogButtonBox::AcceptRole);
    confirmButton->setObjectName(QString::fromLatin1(names.confirm));
    confirmButton->setDefault(true);
    // The owner decides whether the sheet closes: a missing passphrase keeps it open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QVConnectionPassphrasePanel::confirmRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addRow(text);
    layout->addRow(QStringLiteral("Passphrase:"), m_passphrase);
    layout->addRow(buttons);
    setMinimumWidth(400);
}

void QVConnectionPassphrasePanel::begin()
{
    m_passphrase->clear();
    m_passphrase->setFocus();
    open();
}

QString QVConnectionPassphrasePanel::passphrase() const
{
    return m_passphrase->text();
}
