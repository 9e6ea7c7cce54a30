/*
 * A window-modal dialog with one name field, a Cancel button and a Rename button. The owner fills
 * it with setName, opens it and reads name() when renameRequested fires; Cancel and Esc reject it.
 */
#include "settings/sheets/QVConnectionRenamePanel.h"

#include "settings/SettingsStrings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

QVConnectionRenamePanel::QVConnectionRenamePanel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("renamePanel"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Rename Connection"));

    m_connectionName = new QLineEdit;
    m_connectionName->setObjectName(QStringLiteral("connectionName"));
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(SettingsStrings::Editor::cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Rename"), QDialogButtonBox::AcceptRole)->setObjectName("closeRenameConnection");
    // Rename only emits renameRequested and leaves the dialog open, so the owner closes it once it
    // has taken the name.
    connect(buttons, &QDialogButtonBox::accepted, this, &QVConnectionRenamePanel::renameRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QFormLayout(this);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    layout->addRow(QStringLiteral("Name:"), m_connectionName);
    layout->addRow(buttons);
    setMinimumWidth(360);
}

void QVConnectionRenamePanel::setName(const QString &name)
{
    m_connectionName->setText(name);
    // Selecting the whole name lets the first key typed replace it.
    m_connectionName->selectAll();
    m_connectionName->setFocus();
}

QString QVConnectionRenamePanel::name() const
{
    return m_connectionName->text();
}
