/*
 * Drives the two passphrase sheets of the connections pane: one exports the selected connection,
 * the other imports a file picked first in an open dialog. The constructor creates both sheets and
 * routes each confirm button to exportAction or importAction. Those check the input, then hand the
 * work to the ConnectionExchange. The selected connection is fetched anew through m_selected every
 * time. The chosen import path waits in m_importUrl between the dialog and the sheet.
 */
#include "settings/QVConnectionExchangeSheets.h"

#include "platform/Alert.h"
#include "platform/FileManager.h"
#include "platform/Log.h"
#include "settings/ConnectionExport.h"
#include "settings/QVConnectionPassphrasePanel.h"
#include "settings/SettingsStrings.h"

#include <QDir>
#include <QFileDialog>

namespace Exchange = SettingsStrings::Exchange;

// Parented to the pane, as the sheets are, so all of them go with it.
QVConnectionExchangeSheets::QVConnectionExchangeSheets(ConnectionRecords &records, SelectedConnection selected,
                                                       QWidget *pane)
    : QObject(pane), m_exchange(records), m_selected(std::move(selected)), m_pane(pane)
{
    m_exportPanel = new QVConnectionPassphrasePanel({"exportPanel", "exportPassphrase", "exportAction"},
                                                    Exchange::exportTitle, Exchange::exportMessage,
                                                    Exchange::exportButton, pane);
    m_importPanel = new QVConnectionPassphrasePanel({"importPanel", "importPassphrase", "importAction"},
                                                    Exchange::importTitle, Exchange::importPassphraseMessage,
                                                    Exchange::importButton, pane);
    connect(m_exportPanel, &QVConnectionPassphrasePanel::confirmRequested, this,
            &QVConnectionExchangeSheets::exportAction);
    connect(m_importPanel, &QVConnectionPassphrasePanel::confirmRequested, this,
            &QVConnectionExchangeSheets::importAction);
}

bool QVConnectionExchangeSheets::anySheetVisible() const
{
    return m_exportPanel->isVisible() || m_importPanel->isVisible();
}

void QVConnectionExchangeSheets::exportConnection()
{
    const ConnectionRecord record = m_selected();
    if (record.isNull())
        return;
    // Types that refuse export are told so before the sheet opens, so no passphrase is asked for a
    // file that cannot be written.
    if (const std::optional<ConnectionExport::Refusal> refusal = ConnectionExport::refusal(record.type())) {
        Alert::show({refusal->title, refusal->message});
        return;
    }
    m_exportPanel->begin();
}

void QVConnectionExchangeSheets::exportAction()
{
    // The selection is read again at confirm time. With none, nothing happens and the sheet stays
    // open.
    const ConnectionRecord record = m_selected();
    if (record.isNull())
        return;
    if (m_exportPanel->passphrase().isEmpty()) {
        Alert::show({Exchange::noPassphrase, {}});
        return;
    }
    // An empty path means nothing was written, and the sheet stays open for another try.
    const QString path = m_exchange.exportConnection(record, m_exportPanel->passphrase());
    if (path.isEmpty())
        return;
    // On success the file is revealed in the file manager, then the sheet closes and the
    // confirmation shows.
    FileManager::reveal(path);
    closeExportConnection();
    Alert::show({Exchange::exported, Exchange::exportedMessage});
}

void QVConnectionExchangeSheets::closeExportConnection()
{
    m_exportPanel->accept();
}

void QVConnectionExchangeSheets::importConnection()
{
    // The dialog deletes itself once closed. Window modality blocks only the settings window while
    // it is open.
    auto *dialog = new QFileDialog(m_pane, Exchange::importTitle, QDir::homePath());
    dialog->setObjectName(QStringLiteral("importOpenPanel"));
    dialog->setLabelText(QFileDialog::LookIn, Exchange::importMessage);
    dialog->setAccessibleDescription(Exchange::importMessage);
    // Qt's own dialog, so that the message shows on every desktop.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(QStringLiteral("Ferrywing connection (*.%1)").arg(Exchange::extension));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Only a chosen file opens the passphrase sheet; a cancelled dialog leaves nothing to do.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        m_importUrl = path;
        FW_LOG_INFO(Exchange::attemptLog.arg(path));
        m_importPanel->begin();
    });
    dialog->open();
}

void QVConnectionExchangeSheets::importAction()
{
    // Without a chosen file, the sheet can only close.
    if (m_importUrl.isEmpty()) {
        closeImportConnection();
        return;
    }
    const QString passphrase = m_importPanel->passphrase();
    if (passphrase.isEmpty()) {
        Alert::show({Exchange::noPassphrase, {}});
        return;
    }
    // The sheet closes whatever the outcome; a failure has its own alert.
    closeImportConnection();
    m_exchange.importConnection(m_importUrl, passphrase, this);
}

void QVConnectionExchangeSheets::closeImportConnection()
{
    m_importPanel->accept();
}
