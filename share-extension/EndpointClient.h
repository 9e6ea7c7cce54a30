#pragma once

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <functional>

// The client side of Ferrywing's local endpoint: the version probe, the connection list and the upload of one
// file, the last two signed with the shared key. Callers check listener() first.
class EndpointClient : public QObject
{
    Q_OBJECT
public:
    // The answer's bytes (empty when none came) and, for a failed request, the reason.
    using Completion = std::function<void(const QByteArray &data, const QString &error)>;

    // Who takes connections on the endpoint's port. Another account may listen there before Ferrywing starts.
    enum class Listener { None, OwnUser, OtherUser };

    explicit EndpointClient(QString sharedKey, QObject *parent = nullptr);

    // Asked of the kernel before each request: nothing goes to a listener that is not this user's.
    static Listener listener();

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
