#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QStringList>

#include <sys/types.h>

class EndpointClient;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The share window. It shows what is shared (one file, or the archive of a folder or of several items), asks
// Ferrywing for its connections and sends the file to the chosen one; an archive is made while it is sent, so it
// never lies whole on disk or in memory. Accepted once a send has been answered, rejected on cancel.
class ShareViewController : public QDialog
{
    Q_OBJECT
public:
    ShareViewController(QStringList items, EndpointClient &endpoint, QWidget *parent = nullptr);

    // Reads the items and, once they are ready to send, asks Ferrywing for its connections.
    void loadView();

private:
    void buildView();
    void loadItem(const QString &item);
    void loadItems();
    void prepareArchive(const QStringList &paths, const QString &root, const QString &archiveName);
    void showItem(const QPixmap &picture, const QString &name);

    // Shows why nothing may be sent when the endpoint's port is not Ferrywing's of this user.
    bool endpointIsUsersOwn();
    void prepareConnection();
    void getConnections();
    void addConnections(const QJsonArray &entries);
    void updateUploadButton();
    void send();
    void sent(const QByteArray &data, const QString &error, bool sourceFailed);

    void zipError();
    void invalid();
    void notSetUp();
    void portNotOpen();
    void portHeldByAnother(uid_t owner);
    void showWarning(const QString &text);

    EndpointClient &m_endpoint;
    QStringList m_items;
    QString m_sendName;  // the name the file or archive is sent under, once it is ready
    QString m_sendPath;  // the shared file
    QStringList m_archiveItems;  // or what the archive holds, below m_archiveRoot when that is set
    QString m_archiveRoot;
    QJsonArray m_connections;
    bool m_warningShown = false;
    bool m_sending = false;

    QLabel *m_imageView = nullptr;
    QLabel *m_titleLabel = nullptr;
    QProgressBar *m_loadingIndicator = nullptr;
    QLabel *m_warningLabel = nullptr;
    QComboBox *m_connectionButton = nullptr;
    QPushButton *m_uploadButton = nullptr;
};
