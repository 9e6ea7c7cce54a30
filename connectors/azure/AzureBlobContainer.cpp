/*
 * Talks to one Azure Blob Storage container, appending a shared access signature to every request
 * URL. fromUrl checks a container URL and splits it into the bare address and the signature. Every
 * call is built by request with version and date headers and goes through the single HttpClient;
 * send turns a failed reply into a Failure that carries the service's own message. uploadBlockBlob
 * chooses one streamed Put Blob up to m_singlePutLimit, or numbered blocks committed by a block
 * list beyond it, and both paths check that the file kept its size.
 */
#include "connectors/azure/AzureBlobContainer.h"

#include "platform/security/Crypto.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace {

// Sent as x-ms-version on every request, so the service applies the rules of that version.
const QString apiVersion = QStringLiteral("2021-08-06");

// Azure's own rules for the names; anything else could carry the signature to another host or path.
bool validAccount(const QString &account)
{
    // Three to 24 lowercase letters or digits: "myaccount" passes, "My.Account" does not.
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9]{3,24}$"));
    return rule.match(account).hasMatch();
}

bool validContainer(const QString &container)
{
    // A letter or digit followed by 2 to 62 more, each optionally preceded by one hyphen: "a-b-c"
    // matches, while "a--b", "-ab" and "ab" do not.
    static const QRegularExpression rule(QStringLiteral("^[a-z0-9](-?[a-z0-9]){2,62}$"));
    return rule.match(container).hasMatch();
}

QString httpDate()
{
    // QLocale::c() keeps the day and month names in English whatever the user's locale, as the
    // HTTP date format needs.
    return QLocale::c().toString(QDateTime::currentDateTimeUtc(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss"))
           + QStringLiteral(" GMT");
}

QString serviceMessage(const QByteArray &body)
{
    // Descends into an Error root and skips any other element, returning the first Message found;
    // a body that is empty or not XML gives an empty string.
    QXmlStreamReader reader(body);
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("Message"))
            return reader.readElementText().trimmed();
        if (reader.name() != QLatin1String("Error"))
            reader.skipCurrentElement();
    }
    return {};
}

// The empty message makes shownText fall back to this description.
AzureBlobContainer::Failure changedFailure(const QString &path)
{
    return {QStringLiteral("%1 changed while it was uploaded.").arg(path), {}};
}

qint64 blocksOf(qint64 size)
{
    // Ceiling division: 2621440 bytes (2.5 MiB) gives (2621440 + 1048575) / 1048576 = 3 blocks,
    // and an empty file gives 0.
    return (size + AzureBlobContainer::blockSize - 1) / AzureBlobContainer::blockSize;
}

AzureBlobContainer::Failure invalidContainer()
{
    return {QStringLiteral("The container URL is not a valid Azure Blob Storage address with a shared access "
                           "signature."),
            {}};
}

}

QString AzureBlobContainer::containerUrl(const QString &account, const QString &container, const QString &sas,
                                         const QString &suffix)
{
    // The multi-argument arg replaces all four placeholders in one pass, so a "%1" inside the
    // signature is never substituted again.
    return QStringLiteral("https://%1.%2/%3%4").arg(account, suffix, container, sas);
}

std::shared_ptr<AzureBlobContainer> AzureBlobContainer::fromUrl(const QString &url, Failure *failure)
{
    // StrictMode makes malformed percent encoding invalid, and the host and path are kept encoded
    // so they are checked as they will be sent.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString host = parsed.host(QUrl::FullyEncoded);
    // Drops the leading "/"; a deeper path such as "box/sub" then fails validContainer because "/"
    // is not allowed.
    const QString container = parsed.path(QUrl::FullyEncoded).mid(1);
    // Only the host's first label is checked as the account; the rest is kept as given, so other
    // host suffixes are accepted, and an empty query means no signature.
    if (!parsed.isValid() || parsed.scheme() != QLatin1String("https") || !parsed.userInfo().isEmpty()
        || !validAccount(host.section(QLatin1Char('.'), 0, 0)) || !validContainer(container)
        || parsed.query(QUrl::FullyEncoded).isEmpty() || parsed.hasFragment()) {
        if (failure)
            *failure = invalidContainer();
        return nullptr;
    }
    // port() is -1 when the URL has none, so only an explicit port is kept.
    const QString port = parsed.port() > 0 ? QStringLiteral(":%1").arg(parsed.port()) : QString();
    // The address is rebuilt from the checked parts alone, so user info and the signature never
    // enter it; the query is stored without its "?".
    return std::shared_ptr<AzureBlobContainer>(new AzureBlobContainer(
        QStringLiteral("https://%1%2/%3").arg(host, port, container), parsed.query(QUrl::FullyEncoded)));
}

AzureBlobContainer::AzureBlobContainer(QString address, QString sas)
    : m_address(std::move(address))
    , m_sas(std::move(sas))
{
}

QString AzureBlobContainer::linkFor(const QString &blobName) const
{
    // "/" is left unescaped so names keep their virtual folders: "a b/c.png" becomes
    // "a%20b/c.png".
    return m_address + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(blobName, "/"));
}

QUrl AzureBlobContainer::requestUrl(const QString &blobName, const QString &query) const
{
    // Any extra query goes after the signature, joined with "&".
    const QString extra = query.isEmpty() ? QString() : QLatin1Char('&') + query;
    return QUrl(linkFor(blobName) + QLatin1Char('?') + m_sas + extra, QUrl::StrictMode);
}

HttpRequest AzureBlobContainer::request(const QByteArray &method, const QUrl &url) const
{
    HttpRequest request;
    request.method = method;
    request.url = url;
    request.headers.set(QStringLiteral("x-ms-version"), apiVersion);
    // The date is taken when the request is built.
    request.headers.set(QStringLiteral("x-ms-date"), httpDate());
    return request;
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::send(const HttpRequest &request)
{
    const HttpResponse response = m_http.send(request);
    if (response.succeeded())
        return std::nullopt;
    return Failure{response.error().description, serviceMessage(response.body)};
}

// Index 7 becomes "00000007" and then "MDAwMDAwMDc=": 12 characters for every index up to
// 99999999.
QString AzureBlobContainer::blockId(qint64 index)
{
    // Every block of a blob needs an id of the same length.
    return QString::fromLatin1(QByteArray::number(index).rightJustified(8, '0').toBase64());
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::uploadBlockBlob(const QString &blobName,
                                                                               const QString &path,
                                                                               const QString &contentType,
                                                                               const BlockProgress &progress)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Failure{QStringLiteral("Unable to read %1: %2").arg(path, file.errorString()), {}};
    // Taken once; every later size check compares against this value.
    const qint64 size = file.size();
    // A file exactly at the limit still goes in one request; one byte more goes in blocks.
    std::optional<Failure> failure = size <= m_singlePutLimit
                                         ? putBlob(blobName, path, size, contentType, progress)
                                         : putBlocks(blobName, file, size, contentType, progress);
    // A failure from either path is reported as a change whenever the file's size now differs.
    if (failure && QFileInfo(path).size() != size)
        failure = changedFailure(path);
    return failure;
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::putBlob(const QString &blobName, const QString &path,
                                                                       qint64 size, const QString &contentType,
                                                                       const BlockProgress &progress)
{
    // Here the block count serves progress only: the body is one request.
    const qint64 estimatedBlocks = blocksOf(size);
    HttpRequest put = request("PUT", requestUrl(blobName));
    put.headers.set(QStringLiteral("x-ms-blob-type"), QStringLiteral("BlockBlob"));
    put.headers.set(QStringLiteral("x-ms-blob-content-type"), contentType);
    put.bodyFile = path;
    // The bytes are hashed as they go, so the file is read once and the digest is of what was sent.
    Crypto::Digest md5(Crypto::Algorithm::Md5);
    qint64 handedOver = 0;
    put.watchBody = [&](const char *data, qint64 length) {
        md5.add(data, length);
        handedOver += length;
        // The last bytes go only while the file still has its size: the service keeps the blob once they arrive.
        return handedOver < size || QFileInfo(path).size() == size;
    };
    qint64 reported = 0;
    // Bytes sent are turned into whole blocks, capped one below the total: for 3 MiB, 3 blocks,
    // and at 3 MiB sent the cap holds the count at 2 until the success report below; the loop
    // reports any skipped blocks one by one.
    const HttpResponse response = m_http.send(put, [&](qint64 sent, qint64) {
        // The last block counts once the service has kept the blob.
        const qint64 done = qMin(sent / blockSize, estimatedBlocks - 1);
        while (progress && reported < done)
            progress(estimatedBlocks, ++reported);
    });
    if (!response.succeeded())
        return Failure{response.error().description, serviceMessage(response.body)};
    // Both digests are compared in base64, the form the service returns in Content-MD5.
    const QString read = QString::fromLatin1(md5.result().toBase64());
    const QString kept = response.headers.value(QStringLiteral("Content-MD5"));
    // A file that shrank before the request began was announced shorter: the outer check names that.
    if (kept != read || handedOver != size) {
        // The blob whose bytes differ is removed; the delete's own result is not checked.
        deleteBlob(blobName);
        return Failure{QStringLiteral("The service kept other bytes than the file holds: their MD5 is \"%1\", not "
                                      "\"%2\".")
                           .arg(kept, read),
                       {}};
    }
    if (progress)
        progress(estimatedBlocks, estimatedBlocks);
    return std::nullopt;
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::putBlocks(const QString &blobName, QFile &file,
                                                                         qint64 size, const QString &contentType,
                                                                         const BlockProgress &progress)
{
    const qint64 estimatedBlocks = blocksOf(size);
    QString blockList;
    for (qint64 index = 0; index < estimatedBlocks; ++index) {
        // Every block is blockSize except possibly the last: 2.5 MiB reads 1 MiB, 1 MiB and 0.5
        // MiB.
        const QByteArray block = file.read(qMin(blockSize, size - index * blockSize));
        // A short read means the file shrank or could not be read, and either ends the upload
        // before the commit.
        if (block.size() != qMin(blockSize, size - index * blockSize))
            return changedFailure(file.fileName());
        const QString id = blockId(index);
        // The id is percent-encoded because base64 can hold "+", "/" and "=".
        HttpRequest put = request("PUT", requestUrl(blobName, QStringLiteral("comp=block&blockid=")
                                                                  + QString::fromLatin1(QUrl::toPercentEncoding(id))));
        // Each block carries its own MD5, so the service checks it on arrival.
        put.headers.set(QStringLiteral("Content-MD5"),
                        QString::fromLatin1(Crypto::digest(Crypto::Algorithm::Md5, block).toBase64()));
        put.body = block;
        if (const std::optional<Failure> failure = send(put))
            return failure;
        // "Latest" commits the most recently uploaded block with that id, so a resent block
        // replaces an earlier one.
        blockList += QStringLiteral("<Latest>%1</Latest>").arg(id);
        if (progress)
            progress(estimatedBlocks, index + 1);
    }
    // Committing a file that grew or shrank meanwhile would store a blob that was never the file.
    if (QFileInfo(file.fileName()).size() != size)
        return changedFailure(file.fileName());
    // The content type is set by the commit, since the blocks carry none.
    HttpRequest commit = request("PUT", requestUrl(blobName, QStringLiteral("comp=blocklist")));
    commit.headers.set(QStringLiteral("x-ms-blob-content-type"), contentType);
    commit.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/xml"));
    commit.body =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><BlockList>%1</BlockList>").arg(blockList).toUtf8();
    return send(commit);
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::setContentType(const QString &blobName,
                                                                              const QString &contentType)
{
    // comp=properties rewrites the blob's properties without touching its bytes.
    HttpRequest put = request("PUT", requestUrl(blobName, QStringLiteral("comp=properties")));
    put.headers.set(QStringLiteral("x-ms-blob-content-type"), contentType);
    return send(put);
}

std::optional<AzureBlobContainer::Failure> AzureBlobContainer::deleteBlob(const QString &blobName)
{
    return send(request("DELETE", requestUrl(blobName)));
}

void AzureBlobContainer::cancelAllOperations()
{
    // Aborts the one shared client that carries every request of this container.
    m_http.abort();
}
