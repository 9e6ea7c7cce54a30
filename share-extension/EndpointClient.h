#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

// The client side of Ferrywing's local endpoint: the version probe, the connection list and the upload of one
// file, the last two signed with the shared key.
class EndpointClient : public QObject
{
    Q_OBJECT
public:
    // The answer's bytes (empty when none came) and, for a failed request, the reason.
    using Completion = std::function<void(const QByteArray &data, const QString &error)>;

    explicit EndpointClient(QString sharedKey, QObject *parent = nullptr);

    void status(Completion completion);
    void connections(Completion completion);
    void upload(const QString &filename, const QString &connectionKey, const QString &timestamp, const QByteArray &body,
                Completion completion);

private:
    void signRequest(QNetworkRequest &request, const QByteArray &body, const QString &filename,
                     const QString &connectionKey, const QString &timestamp) const;
    void finish(QNetworkReply *reply, Completion completion);

    QNetworkAccessManager m_manager;
    QString m_sharedKey;
};
