#pragma once

#include "core/endpoint/QVSignature.h"
#include "platform/base/PipelineStage.h"
#include "platform/network/LoopbackHttpServer.h"

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

// The body of one "/upload" request whose headers passed: it goes, as it arrives, into a file under a temporary name
// in a fresh folder inside the private temporary folder while its signature is computed on a thread of its own. The
// signature comes in the header fields, or, for a chunked body sent as it was made, in the trailer after it (with
// the time stamp of its end, when the trailer has one). A body whose signature and time stamp hold gets its name and
// is handed over; any other is removed with its folder, and so is a body cut off before its end.
class EndpointUpload final : public LoopbackHttpServer::BodyReceiver
{
public:
    // Gets the received file's path once the body is accepted, before the reply goes out.
    using HandOver = std::function<void(const QString &path)>;

    // A larger body is refused: the share helper holds what it sends in memory.
    static constexpr qint64 maximumSize = qint64(16) << 30;

    // Null, after logging why, when no file can be made for the body. An empty signature is looked for in the
    // trailer.
    static std::unique_ptr<EndpointUpload> create(const QString &name, QVSignature::Headers headers,
                                                  QString givenSignature, QString sharedKey, HandOver handOver);
    ~EndpointUpload() override;

    bool receive(const char *data, size_t size) override;
    LoopbackHttpServer::Reply finish(const QMap<QByteArray, QByteArray> &trailers) override;

private:
    EndpointUpload(QString folder, QVSignature::Headers headers, QString givenSignature, QString sharedKey,
                   HandOver handOver);
    bool open(const QString &name);
    bool writePending();
    void readTrailers(const QMap<QByteArray, QByteArray> &trailers);
    bool accepted();
    bool moveIntoPlace();
    void remove();
    void logFailure() const;

    QString m_folder;
    QString m_name;
    QFile m_file;
    QByteArray m_pending;
    QVSignature::Headers m_headers;
    QString m_givenSignature;
    bool m_signedInTrailer = false;
    QString m_sharedKey;
    HandOver m_handOver;
    QVSignature m_signature;
    PipelineStage m_signing;  // after m_signature, which it adds to until it is gone
    qint64 m_received = 0;
    bool m_handedOver = false;
};
