#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QStringList>

#include <functional>

class EndpointClient;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The share window. It shows what is shared (one file, or the archive of a folder or of several items), asks
// Ferrywing for its connections and sends the file to the chosen one. Accepted once a send has been answered,
// rejected on cancel; either way its temporary files go.
class ShareViewController : public QDialog
{
    Q_OBJECT
public:
    ShareViewController(QStringList items, EndpointClient &endpoint, QWidget *parent = nullptr);

    // Reads the items and, once they are ready to send, asks Ferrywing for its connections.
    void loadView();
    void done(int result) override;

private:
    void buildView();
    void loadItem(const QString &item);
    void loadItems();
    // Zips into the temporary folder; zipped runs on success, when m_zipURL is the archive.
    void zip(const QStringList &paths, const QString &root, const QString &archiveName, std::function<void()> zipped);
    void showItem(const QString &path, const QString &title);

    // Shows why nothing may be sent when the endpoint's port is not Ferrywing's of this user.
    bool endpointIsUsersOwn();
    void prepareConnection();
    void getConnections();
    void addConnections(const QJsonArray &entries);
    void updateUploadButton();
    void send();
    void post(const QString &path, const QByteArray &body, const QString &connectionKey, const QString &timestamp);

    void zipError();
    void invalid();
    void notSetUp();
    void portNotOpen();
    void portHeldByAnother();
    void showWarning(const QString &text);

    EndpointClient &m_endpoint;
    QStringList m_items;
    QString m_zipURL;
    QString m_sendPath;  // the shared file or the archive, once it is ready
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
