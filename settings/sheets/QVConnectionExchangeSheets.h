#pragma once

#include "settings/connections/ConnectionExchange.h"
#include "settings/connections/ConnectionRecord.h"

#include <QObject>

#include <functional>

class QVConnectionPassphrasePanel;
class QWidget;

// Export and import of a connection on the connection pane: the export sheet, the open panel and the import
// sheet, each asking for the passphrase.
class QVConnectionExchangeSheets : public QObject
{
    Q_OBJECT
public:
    using SelectedConnection = std::function<ConnectionRecord()>;

    QVConnectionExchangeSheets(ConnectionRecords &records, SelectedConnection selected, QWidget *pane);

    bool anySheetVisible() const;

    // Refuses Google Drive and product-cloud connections; otherwise asks for the passphrase.
    void exportConnection();
    void exportAction();
    void closeExportConnection();
    void importConnection();
    void importAction();
    void closeImportConnection();

private:
    // The export sheet's passphrase was given and the save panel chose the path.
    void saveExport(const ConnectionRecord &record, const QString &passphrase, const QString &path);

    ConnectionExchange m_exchange;
    SelectedConnection m_selected;
    QWidget *m_pane = nullptr;
    QVConnectionPassphrasePanel *m_exportPanel = nullptr;
    QVConnectionPassphrasePanel *m_importPanel = nullptr;
    QString m_importUrl;
};
