/*
 * Runs the export and import of one connection through two passphrase sheets and Qt file dialogs.
 * Export goes from exportConnection (checks and opens the sheet) to exportAction (passphrase, then
 * save dialog) to saveExport (writes and reports). Import goes from importConnection (file dialog,
 * path kept in m_importUrl) to the import sheet, then importAction, which hands path and
 * passphrase to the exchange. The selected record is fetched through m_selected at each step
 * rather than kept, so a selection that has gone away ends the export quietly.
 */
#include "settings/sheets/QVConnectionExchangeSheets.h"

#include "platform/desktop/Alert.h"
#include "platform/desktop/FileManager.h"
#include "platform/base/Log.h"
#include "settings/connections/ConnectionExport.h"
#include "settings/sheets/QVConnectionPassphrasePanel.h"
#include "settings/SettingsStrings.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace Exchange = SettingsStrings::Exchange;

namespace {

// Qt's own dialog, so that its message shows on every desktop; window-modal, and gone once closed.
QFileDialog *connectionFileDialog(QWidget *pane, const QString &title, const QString &start, const char *name)
{
    // Parented to the pane and deleted on close; open() does not block, so results arrive only
    // through fileSelected.
    auto *dialog = new QFileDialog(pane, title, start);
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(QStringLiteral("Ferrywing connection (*.%1)").arg(Exchange::extension));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// The message on a line of its own above the dialog's rows, across all their columns, wrapped as it needs: in the
// place of the folder box's label it would squeeze the box down to nothing.
void showMessageAbove(QFileDialog *dialog, const QString &message)
{
    dialog->setAccessibleDescription(message);
    auto *grid = qobject_cast<QGridLayout *>(dialog->layout());
    if (!grid)
        return;
    struct Placed
    {
        QLayoutItem *item;
        int row, column, rowSpan, columnSpan;
    };
    QList<Placed> items;
    // Each item's position must be read before takeAt(0) removes it. All items are then put back
    // one row lower, so an item at row 0, column 0, spanning 1 by 3 returns at row 1 with the same
    // column and spans, leaving row 0 free.
    while (grid->count() > 0) {
        Placed placed{};
        grid->getItemPosition(0, &placed.row, &placed.column, &placed.rowSpan, &placed.columnSpan);
        placed.item = grid->takeAt(0);
        items << placed;
    }
    for (const Placed &placed : items)
        grid->addItem(placed.item, placed.row + 1, placed.column, placed.rowSpan, placed.columnSpan);
    auto *label = new QLabel(message, dialog);
    label->setObjectName(QStringLiteral("message"));
    label->setWordWrap(true);
    // Spans every column of the grid so the message wraps across the dialog's full width.
    grid->addWidget(label, 0, 0, 1, grid->columnCount());
}
}

QVConnectionExchangeSheets::QVConnectionExchangeSheets(ConnectionRecords &records, SelectedConnection selected,
                                                       QWidget *pane)
    : QObject(pane), m_exchange(records), m_selected(std::move(selected)), m_pane(pane)
{
    // Object names for the panel, its passphrase field and its action button, in that order.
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
    // A null record, such as when nothing is selected, returns without any message.
    const ConnectionRecord record = m_selected();
    if (record.isNull())
        return;
    // A type that cannot be exported gets its refusal alert, and the passphrase sheet never opens.
    if (const std::optional<ConnectionExport::Refusal> refusal = ConnectionExport::refusal(record.type())) {
        Alert::show({refusal->title, refusal->message});
        return;
    }
    m_exportPanel->begin();
}

void QVConnectionExchangeSheets::exportAction()
{
    const ConnectionRecord record = m_selected();
    if (record.isNull())
        return;
    const QString passphrase = m_exportPanel->passphrase();
    // An empty passphrase gets an alert while the sheet stays open for another try.
    if (passphrase.isEmpty()) {
        Alert::show({Exchange::noPassphrase, {}});
        return;
    }
    closeExportConnection();
    // Saved where the user chooses: the program's temporary folder goes when it quits.
    const QString suggested = ConnectionExchange::suggestedExportPath(record);
    QFileDialog *dialog = connectionFileDialog(m_pane, Exchange::exportTitle, suggested, "exportSavePanel");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(Exchange::extension);
    // Exporting the same connection again replaces its file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->selectFile(suggested);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this, record, passphrase](const QString &path) { saveExport(record, passphrase, path); });
    dialog->open();
}

void QVConnectionExchangeSheets::saveExport(const ConnectionRecord &record, const QString &passphrase,
                                            const QString &path)
{
    const std::optional<QVariantMap> dictionary = m_exchange.exportConnection(record, passphrase, path);
    // No value means the export did not happen; nothing is revealed or announced.
    if (!dictionary)
        return;
    FileManager::reveal(path);
    QString message = QStringLiteral("%1\n\n%2").arg(Exchange::exportedMessage, QDir::toNativeSeparators(path));
    // The key note is appended only when non-empty.
    if (const QString keyNote = ConnectionExport::keyNote(*dictionary); !keyNote.isEmpty())
        message += QStringLiteral("\n\n") + keyNote;
    // Told in the log too: what the user was told the file holds.
    FW_LOG_INFO(QStringLiteral("%1. %2").arg(Exchange::exported, message));
    Alert::show({Exchange::exported, message});
}

void QVConnectionExchangeSheets::closeExportConnection()
{
    m_exportPanel->accept();
}

void QVConnectionExchangeSheets::importConnection()
{
    QFileDialog *dialog = connectionFileDialog(m_pane, Exchange::importTitle, QDir::homePath(), "importOpenPanel");
    showMessageAbove(dialog, Exchange::importMessage);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        // A cancelled file dialog emits no fileSelected, so the passphrase sheet opens only once a
        // file is chosen.
        m_importUrl = path;
        FW_LOG_INFO(Exchange::attemptLog.arg(path));
        m_importPanel->begin();
    });
    dialog->open();
}

void QVConnectionExchangeSheets::importAction()
{
    // With no file chosen there is nothing to import, so the sheet just closes.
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
