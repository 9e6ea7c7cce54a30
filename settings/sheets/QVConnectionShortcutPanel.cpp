/*
 * A window-modal dialog around a ShortcutRecorder for the selected connection's shortcut.
 * shortcut() loads the record from the selected callback into the recorder and opens the dialog.
 * Done runs closeShortcut, which writes the recorder's data into a copy of the record's fields and
 * hands that copy to the save callback.
 */
#include "settings/sheets/QVConnectionShortcutPanel.h"

#include "core/connections/ConnectionFields.h"
#include "core/CoreStrings.h"
#include "core/shortcuts/GlobalShortcuts.h"
#include "settings/ShortcutRecorder.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

QVConnectionShortcutPanel::QVConnectionShortcutPanel(SelectedRecord selected, SaveRecord save, QWidget *parent)
    : QDialog(parent), m_selected(std::move(selected)), m_save(std::move(save))
{
    setObjectName(QStringLiteral("shortcutPanel"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Connection Shortcut"));

    m_shortcutView = new ShortcutRecorder("shortcutView", QString(), QStringLiteral("Connection shortcut"));
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("Done"), QDialogButtonBox::AcceptRole)->setObjectName("closeShortcut");
    // Done is the only button. Esc rejects through QDialog without calling closeShortcut, so
    // nothing is saved.
    connect(buttons, &QDialogButtonBox::accepted, this, &QVConnectionShortcutPanel::closeShortcut);

    auto *layout = new QFormLayout(this);
    layout->addRow(new QLabel(QStringLiteral("Pressing this shortcut anywhere makes the connection the active one.")));
    layout->addRow(QStringLiteral("Shortcut:"), m_shortcutView);
    layout->addRow(buttons);
    setMinimumWidth(380);
}

void QVConnectionShortcutPanel::shortcut()
{
    const ConnectionRecord record = m_selected();
    if (record.isNull())
        return;
    // The holder is named by the connection's key field, before the recorded data is loaded.
    m_shortcutView->setHolder(GlobalShortcuts::connectionHolder(record.fields().value(CoreStrings::key).toString()));
    m_shortcutView->setShortcutData(record.fields().value(ConnectionFields::Field::shortcutData).toByteArray());
    open();
    // Focus goes to the recorder after open(), once the dialog is shown.
    m_shortcutView->setFocus();
}

void QVConnectionShortcutPanel::closeShortcut()
{
    // The record is asked for again at close time, not kept from shortcut(); without a selection
    // nothing is saved, but the dialog still closes.
    const ConnectionRecord record = m_selected();
    if (!record.isNull()) {
        QVariantMap fields = record.fields();
        const QByteArray data = m_shortcutView->shortcutData();
        // An empty recording removes the field instead of storing empty bytes, so a cleared
        // shortcut leaves no shortcutData entry.
        if (data.isEmpty())
            fields.remove(ConnectionFields::Field::shortcutData);
        else
            fields.insert(ConnectionFields::Field::shortcutData, data);
        m_save(ConnectionRecord(fields));
    }
    accept();
}
