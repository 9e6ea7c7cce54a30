/*
 * Drives the share window: loadView turns the command-line items into one local file or a list of
 * paths for an archive and shows a preview. It then checks that the endpoint's port belongs to
 * this user, asks the main program for its status and, if it answers with a version, for its
 * connections, and fills the connection box. send streams the file, or a zip made while it is
 * read, through EndpointClient::upload, and sent turns the reply into accept or a warning. Once
 * showWarning sets m_warningShown, nothing in this file clears it, so the upload button stays
 * disabled and showItem no longer touches the view.
 */
#include "share-extension/ShareViewController.h"

#include "core/endpoint/EndpointStrings.h"
#include "platform/desktop/ImageScaling.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/base/Log.h"
#include "platform/network/LoopbackSocketOwner.h"
#include "share-extension/EndpointClient.h"
#include "share-extension/ShareStrings.h"
#include "share-extension/ZipStream.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <QSet>

#include <atomic>
#include <memory>

namespace {

// Side of the square preview label, and the size that pictures and icons are fitted into.
constexpr int previewSize = 128;

QString dateText()
{
    // The C locale keeps the archive name the same whatever language the user runs.
    return QLocale::c().toString(Clock::now(), ShareStrings::dateFormat);
}

// A local path for a path or file URL given on the command line; empty, with the reason, for anything else.
QString localPath(const QString &item, QString *error)
{
    static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString path = item;
    if (urlScheme.match(item).hasMatch()) {
        const QUrl url(item);
        // A URL of any other scheme, such as http, is refused with its reason.
        if (!url.isLocalFile()) {
            *error = QStringLiteral("Share helper: Cannot share %1").arg(item);
            return {};
        }
        path = url.toLocalFile();
    }
    const QFileInfo info(path);
    // Sockets and devices are neither file nor folder and are refused; a missing path and an
    // unreadable one are given different reasons.
    if (!info.exists() || !info.isReadable() || !(info.isFile() || info.isDir())) {
        *error = QStringLiteral("Share helper: %1: %2").arg(path, info.exists() ? QStringLiteral("Cannot be read")
                                                                                  : QStringLiteral("No such file or directory"));
        return {};
    }
    // Made absolute and cleaned, so sharing "." yields the folder's own path and the archive is
    // named after the folder, not ".".
    return QDir::cleanPath(info.absoluteFilePath());
}

bool oneBit(QImage::Format format)
{
    // Both bit orders of 1-bit images count.
    return format == QImage::Format_Mono || format == QImage::Format_MonoLSB;
}

QPixmap preview(const QString &path)
{
    QImageReader reader(path);
    if (reader.canRead()) {
        // The picture fitted into the square, keeping its shape: 1024x512 becomes 128x64.
        const QSize fitted = reader.size().scaled(previewSize, previewSize, Qt::KeepAspectRatio);
        // A decoder scales a 1-bit picture without grey levels, which turns fine lines into noise: such a picture,
        // small to decode whole, is scaled as the tray scales its thumbnails.
        const bool scaledWhole = oneBit(reader.imageFormat());
        // Other formats are scaled by the decoder while it reads, so a large picture is never
        // decoded at full size.
        if (!scaledWhole)
            reader.setScaledSize(fitted);
        const QImage image = reader.read();
        // A file the reader accepted but could not decode falls through to the file type's icon.
        if (!image.isNull())
            return QPixmap::fromImage(scaledWhole ? ImageScaling::scaledProportionally(image, fitted) : image);
    }
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(previewSize, previewSize);
}

// The file is opened by the first read, on the sending thread.
EndpointClient::BodySource fileSource(const QString &path)
{
    // Shared so every copy of the returned function reads the same file at the same position; the
    // file closes with the last copy.
    auto file = std::make_shared<QFile>(path);
    return [file](char *buffer, qint64 capacity, QString *error) -> qint64 {
        // Opening on the first call means no file is held before sending begins; a failed open
        // returns -1 with the reason.
        if (!file->isOpen() && !file->open(QIODevice::ReadOnly)) {
            *error = file->errorString();
            return -1;
        }
        // 0 at the end of the file ends the body; a negative result carries the file's error text.
        const qint64 length = file->read(buffer, capacity);
        if (length < 0)
            *error = file->errorString();
        return length;
    };
}

// The archive is begun by the first read and ends, its writer stopped, with the last copy of the source.
EndpointClient::BodySource archiveSource(const QStringList &items, const QString &root)
{
    // A shared empty slot, filled on the first read, so the writer thread starts only when the
    // upload pulls data.
    auto archive = std::make_shared<std::unique_ptr<ZipStream>>();
    return [archive, items, root](char *buffer, qint64 capacity, QString *error) {
        if (!*archive)
            *archive = std::make_unique<ZipStream>(items, root);
        return (*archive)->read(buffer, capacity, error);
    };
}
}

// Only builds the widgets; loadView must be called to read the items and contact the endpoint.
ShareViewController::ShareViewController(QStringList items, EndpointClient &endpoint, QWidget *parent)
    : QDialog(parent), m_endpoint(endpoint), m_items(std::move(items))
{
    buildView();
}

void ShareViewController::buildView()
{
    setWindowTitle(ShareStrings::windowTitle);
    m_imageView = new QLabel(this);
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(previewSize, previewSize);
    m_imageView->setAlignment(Qt::AlignCenter);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_loadingIndicator = new QProgressBar(this);
    m_loadingIndicator->setObjectName(QStringLiteral("loadingIndicator"));
    // A range of 0 to 0 shows a busy bar with no percentage.
    m_loadingIndicator->setRange(0, 0);
    m_loadingIndicator->setTextVisible(false);
    m_warningLabel = new QLabel(this);
    m_warningLabel->setObjectName(QStringLiteral("warningLabel"));
    m_warningLabel->setWordWrap(true);
    m_warningLabel->setAlignment(Qt::AlignCenter);
    m_warningLabel->hide();
    m_connectionButton = new QComboBox(this);
    m_connectionButton->setObjectName(QStringLiteral("connectionButton"));
    m_connectionButton->setMinimumContentsLength(24);

    auto *buttons = new QDialogButtonBox(this);
    m_uploadButton = buttons->addButton(ShareStrings::uploadButton, QDialogButtonBox::AcceptRole);
    m_uploadButton->setObjectName(QStringLiteral("uploadButton"));
    m_uploadButton->setDefault(true);
    // Stays disabled until updateUploadButton sees a name, at least one connection, no warning and
    // no send under way.
    m_uploadButton->setEnabled(false);
    QPushButton *cancelButton = buttons->addButton(ShareStrings::cancelButton, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Only clicked is wired, not the box's accepted signal, so clicking does not close the window;
    // sent calls accept once the file was taken.
    connect(m_uploadButton, &QPushButton::clicked, this, &ShareViewController::send);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto *connectionRow = new QHBoxLayout;
    connectionRow->addWidget(new QLabel(ShareStrings::connectionLabel, this));
    connectionRow->addWidget(m_connectionButton, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_imageView, 0, Qt::AlignHCenter);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_loadingIndicator);
    layout->addWidget(m_warningLabel);
    layout->addLayout(connectionRow);
    layout->addWidget(buttons);
}

void ShareViewController::loadView()
{
    FW_LOG_INFO(QStringLiteral("Items to process: %1").arg(m_items.size()));
    FW_LOG_INFO(QStringLiteral("Items: %1").arg(m_items.join(QStringLiteral(", "))));
    // With no item, value(0) gives an empty string, which localPath refuses, so the window shows
    // the invalid warning.
    if (m_items.size() < 2) {
        loadItem(m_items.value(0));
        // For one item the connection query runs even after a warning; the warning keeps the
        // button disabled. For several items loadItems starts it only when every item was
        // accepted.
        prepareConnection();
    } else {
        loadItems();
    }
}

void ShareViewController::loadItem(const QString &item)
{
    QString error;
    const QString path = localPath(item, &error);
    if (path.isEmpty()) {
        FW_LOG_INFO(error);
        invalid();
        return;
    }
    FW_LOG_INFO(QStringLiteral("Is %1 a dir?").arg(path));
    // A folder is sent as a zip named after it, "/home/u/Photos" giving "Photos.zip", with no
    // extra root folder.
    if (!QFileInfo(path).isDir()) {
        // Only a plain file sets m_sendPath; m_archiveItems stays empty, which is how send and
        // sent tell the two cases apart.
        m_sendPath = path;
        showItem(preview(path), QFileInfo(path).fileName());
        return;
    }
    const QString archiveName = QFileInfo(path).fileName() + QStringLiteral(".zip");
    FW_LOG_INFO(QStringLiteral("Logging input directory %1 to %2").arg(path, archiveName));
    prepareArchive({path}, {}, archiveName);
}

void ShareViewController::loadItems()
{
    const QString archiveName =
        ShareStrings::multiItemArchive.arg(dateText(), Crypto::randomString(ShareStrings::archiveRandomLength));
    QStringList paths;
    QSet<QString> names;
    // Any item that cannot be resolved, or whose name repeats, stops the whole share with the
    // archive error, so nothing is sent.
    for (const QString &item : std::as_const(m_items)) {
        QString error;
        paths << localPath(item, &error);
        const QString name = QFileInfo(paths.last()).fileName();
        // Checked only for a resolved path, since an empty one already carries localPath's reason;
        // "/a/x.txt" and "/b/x.txt" would both be stored as "x.txt".
        if (!paths.last().isEmpty() && names.contains(name))
            error = QStringLiteral("%1: An item of that name is in the archive already").arg(paths.last());
        if (!error.isEmpty()) {
            FW_LOG_ERROR(QStringLiteral("Copy Error: %1").arg(error));
            zipError();
            return;
        }
        names.insert(name);
    }
    // The archive holds one folder named like it, as the archive of a folder does.
    prepareArchive(paths, QFileInfo(archiveName).completeBaseName(), archiveName);
    prepareConnection();
}

// Made while it is sent; only its name and icon are shown before.
void ShareViewController::prepareArchive(const QStringList &paths, const QString &root, const QString &archiveName)
{
    // Only remembered here; the archive is built while send uploads it.
    m_archiveItems = paths;
    m_archiveRoot = root;
    FW_LOG_INFO(QStringLiteral("Using icon for: %1").arg(archiveName));
    // The icon is looked up from the name alone, as no archive file exists.
    showItem(QFileIconProvider().icon(QFileInfo(archiveName)).pixmap(previewSize, previewSize), archiveName);
}

void ShareViewController::showItem(const QPixmap &picture, const QString &name)
{
    // A warning already shown is neither replaced nor followed by an enabled upload button.
    if (m_warningShown)
        return;
    m_loadingIndicator->hide();
    m_imageView->setPixmap(picture);
    m_titleLabel->setText(name);
    // A non-empty m_sendName marks the item ready; updateUploadButton and send both test it.
    m_sendName = name;
    updateUploadButton();
}

bool ShareViewController::endpointIsUsersOwn()
{
    uid_t owner = 0;
    // Own user lets the caller go on; another user shows whose account holds the port; nobody
    // listening asks the user to start the main program.
    switch (EndpointClient::listener(&owner)) {
    case EndpointClient::Listener::OwnUser:
        return true;
    case EndpointClient::Listener::OtherUser:
        portHeldByAnother(owner);
        return false;
    case EndpointClient::Listener::None:
        portNotOpen();
        return false;
    }
    // Reached only for a value outside the three listed.
    return false;
}

void ShareViewController::prepareConnection()
{
    if (!endpointIsUsersOwn())
        return;
    // A refusal is tested before the version, so the user is told which account holds the port
    // rather than to start the program.
    m_endpoint.status([this](const QByteArray &data, const QString &error) {
        FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
        // A reply that is not a JSON object, or lacks the version, gives an empty string and so
        // the portNotOpen warning.
        const QString version = QJsonDocument::fromJson(data).object().value(EndpointStrings::version).toString();
        if (const std::optional<uid_t> owner = m_endpoint.refusedOwner()) {
            portHeldByAnother(*owner);
            return;
        }
        if (version.isEmpty()) {
            portNotOpen();
            return;
        }
        FW_LOG_INFO(QStringLiteral("Host App Version: %1").arg(version));
        getConnections();
    });
}

void ShareViewController::getConnections()
{
    // Checked again before the second request, so a port that changed hands after the status reply
    // is still caught.
    if (!endpointIsUsersOwn())
        return;
    m_endpoint.connections([this](const QByteArray &data, const QString &error) {
        FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
        if (const std::optional<uid_t> owner = m_endpoint.refusedOwner()) {
            portHeldByAnother(*owner);
            return;
        }
        // An empty reply means nothing answered.
        if (data.isEmpty()) {
            portNotOpen();
            return;
        }
        const QJsonDocument answer = QJsonDocument::fromJson(data);
        // An unparsable reply, "[]" or "{}" means no connection is set up yet.
        if (answer.isNull() || (answer.array().isEmpty() && answer.object().isEmpty())) {
            notSetUp();
            return;
        }
        const QJsonArray entries = answer.array();
        // An empty list passes all_of; a non-empty object reaches here with an empty array and is
        // caught by isArray.
        const bool allObjects = std::all_of(entries.begin(), entries.end(), [](const QJsonValue &v) { return v.isObject(); });
        if (!answer.isArray() || !allObjects) {
            // Most likely a refused request: the two programs do not share the same key.
            FW_LOG_ERROR(QStringLiteral("Host App did not list its connections: %1").arg(QString::fromUtf8(data)));
            portNotOpen();
            return;
        }
        addConnections(entries);
    });
}

void ShareViewController::addConnections(const QJsonArray &entries)
{
    // Kept in the same order as the box's items, so a box index picks the matching key.
    m_connections = entries;
    FW_LOG_INFO(QStringLiteral("Host App Connections: %1").arg(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))));
    int active = -1;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        // If several entries are active, the last one is selected.
        if (entry.value(EndpointStrings::active).toBool())
            active = m_connectionButton->count();
        // A key shorter than four characters is shown whole.
        m_connectionButton->addItem(ShareStrings::connectionItem.arg(entry.value(EndpointStrings::name).toString(),
                                                                     entry.value(EndpointStrings::key).toString().right(4)));
    }
    if (active >= 0)
        m_connectionButton->setCurrentIndex(active);
    updateUploadButton();
}

void ShareViewController::updateUploadButton()
{
    const bool ready = !m_warningShown && !m_sending && !m_sendName.isEmpty() && m_connectionButton->count() > 0;
    m_uploadButton->setEnabled(ready);
    // Once ready, a connection named in the environment by its full key is selected and sent at
    // once; with no match an error is logged and the choice is left to the user.
    const QString chosen = qEnvironmentVariable(ShareStrings::connectionVariable);
    if (!ready || chosen.isEmpty())
        return;
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        if (m_connections.at(i).toObject().value(EndpointStrings::key).toString() == chosen) {
            m_connectionButton->setCurrentIndex(static_cast<int>(i));
            // send sets m_sending before calling back here, so ready is false and this does not
            // send twice.
            send();
            return;
        }
    }
    FW_LOG_ERROR(QStringLiteral("Share helper: No connection %1").arg(chosen));
}

void ShareViewController::send()
{
    // Guards against a second click or a repeated automatic send; the index is -1 when the box is
    // empty.
    if (m_sending || m_sendName.isEmpty() || m_connectionButton->currentIndex() < 0)
        return;
    // Set before updateUploadButton so the button is disabled and the automatic send is skipped.
    m_sending = true;
    updateUploadButton();
    const QString key =
        m_connections.at(m_connectionButton->currentIndex()).toObject().value(EndpointStrings::key).toString();
    // The effect is parented to the preview and dims it while the upload runs.
    auto *halfOpaque = new QGraphicsOpacityEffect(m_imageView);
    halfOpaque->setOpacity(0.5);
    m_imageView->setGraphicsEffect(halfOpaque);
    m_loadingIndicator->show();
    // If the port is no longer this user's, the warning is shown and m_sending stays set, so this
    // window cannot send again.
    if (!endpointIsUsersOwn())
        return;
    FW_LOG_INFO(QStringLiteral("Sharing Extension: Uploading url: %1")
                    .arg(m_archiveItems.isEmpty() ? QUrl::fromLocalFile(m_sendPath).toString() : m_sendName));
    // Shared between the reading function and the reply callback, so sent can tell a failed read
    // from a refusal.
    auto sourceFailed = std::make_shared<std::atomic_bool>(false);
    EndpointClient::BodySource source =
        m_archiveItems.isEmpty() ? fileSource(m_sendPath) : archiveSource(m_archiveItems, m_archiveRoot);
    m_endpoint.upload(
        m_sendName, key,
        [source = std::move(source), sourceFailed](char *buffer, qint64 capacity, QString *error) {
            const qint64 length = source(buffer, capacity, error);
            if (length < 0)
                *sourceFailed = true;
            return length;
        },
        [this, sourceFailed](const QByteArray &data, const QString &error) { sent(data, error, *sourceFailed); });
}

// A send cut short because the file or archive could not be read leaves nothing with Ferrywing, and says why; so
// does one that Ferrywing did not take. Only a taken one closes the window as handed over.
void ShareViewController::sent(const QByteArray &data, const QString &error, bool sourceFailed)
{
    FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
    // An unreadable single file shows the invalid warning; a failed archive shows the archive
    // error with the upload's error text.
    if (sourceFailed && m_archiveItems.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Share helper: %1 cannot be read").arg(m_sendPath));
        invalid();
    } else if (sourceFailed) {
        FW_LOG_ERROR(QStringLiteral("ZIP Error: %1").arg(error));
        zipError();
    } else if (const std::optional<uid_t> owner = m_endpoint.refusedOwner()) {
        portHeldByAnother(*owner);
    } else if (QJsonDocument::fromJson(data).object().value(EndpointStrings::success).toBool()) {
        accept();
    } else {
        showWarning(ShareStrings::notHandedOver.arg(error.isEmpty() ? QString::fromUtf8(data) : error));
    }
}

void ShareViewController::zipError()
{
    showWarning(ShareStrings::zipError);
}

void ShareViewController::invalid()
{
    showWarning(ShareStrings::invalid);
}

void ShareViewController::notSetUp()
{
    showWarning(ShareStrings::notSetUp);
}

void ShareViewController::portNotOpen()
{
    showWarning(ShareStrings::portNotOpen);
}

void ShareViewController::portHeldByAnother(uid_t owner)
{
    // The port number comes from EndpointStrings::port and the account from the uid that holds it.
    showWarning(
        ShareStrings::portHeldByAnother.arg(EndpointStrings::port).arg(LoopbackSocketOwner::accountName(owner)));
}

void ShareViewController::showWarning(const QString &text)
{
    FW_LOG_WARNING(QStringLiteral("Share helper: %1").arg(text));
    // Set for good: every later updateUploadButton keeps the button disabled.
    m_warningShown = true;
    m_loadingIndicator->hide();
    m_imageView->hide();
    m_warningLabel->setText(text);
    m_warningLabel->show();
    updateUploadButton();
}
