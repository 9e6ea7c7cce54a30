#include "share-extension/ShareViewController.h"

#include "core/endpoint/EndpointStrings.h"
#include "core/endpoint/QVSignature.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/files/FileLocations.h"
#include "platform/base/Log.h"
#include "platform/files/ZipWriter.h"
#include "share-extension/EndpointClient.h"
#include "share-extension/ShareStrings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFutureWatcher>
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
#include <QtConcurrent>

#include <optional>

namespace {

constexpr int previewSize = 128;

QString dateText()
{
    return QLocale::c().toString(Clock::now(), ShareStrings::dateFormat);
}

// A local path for a path or file URL given on the command line; empty, with the reason, for anything else.
QString localPath(const QString &item, QString *error)
{
    static const QRegularExpression urlScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    QString path = item;
    if (urlScheme.match(item).hasMatch()) {
        const QUrl url(item);
        if (!url.isLocalFile()) {
            *error = QStringLiteral("Share helper: Cannot share %1").arg(item);
            return {};
        }
        path = url.toLocalFile();
    }
    const QFileInfo info(path);
    if (!info.exists() || !info.isReadable() || !(info.isFile() || info.isDir())) {
        *error = QStringLiteral("Share helper: %1: %2").arg(path, info.exists() ? QStringLiteral("Cannot be read")
                                                                                  : QStringLiteral("No such file or directory"));
        return {};
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

QPixmap preview(const QString &path)
{
    QImageReader reader(path);
    if (reader.canRead()) {
        reader.setScaledSize(reader.size().scaled(previewSize, previewSize, Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            return QPixmap::fromImage(image);
    }
    return QFileIconProvider().icon(QFileInfo(path)).pixmap(previewSize, previewSize);
}

template <typename Result>
void runInBackground(QObject *context, std::function<Result()> work, std::function<void(const Result &)> done)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

}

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
    m_uploadButton->setEnabled(false);
    QPushButton *cancelButton = buttons->addButton(ShareStrings::cancelButton, QDialogButtonBox::RejectRole);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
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
    if (m_items.size() < 2) {
        loadItem(m_items.value(0));
        prepareConnection();
    } else {
        loadItems();
    }
}

void ShareViewController::done(int result)
{
    if (!m_zipURL.isEmpty())
        QFile::remove(m_zipURL);
    QDialog::done(result);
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
    if (!QFileInfo(path).isDir()) {
        showItem(path, QFileInfo(path).fileName());
        return;
    }
    const QString archiveName = QFileInfo(path).fileName() + QStringLiteral(".zip");
    FW_LOG_INFO(QStringLiteral("Logging input directory %1 to %2").arg(path, archiveName));
    zip({path}, {}, archiveName, [this, archiveName] { showItem(m_zipURL, archiveName); });
}

void ShareViewController::loadItems()
{
    const QString archiveName =
        ShareStrings::multiItemArchive.arg(dateText(), Crypto::randomString(ShareStrings::archiveRandomLength));
    QStringList paths;
    for (const QString &item : std::as_const(m_items)) {
        QString error;
        paths << localPath(item, &error);
        if (paths.last().isEmpty()) {
            FW_LOG_ERROR(QStringLiteral("Copy Error: %1").arg(error));
            zipError();
            return;
        }
    }
    // The archive holds one folder named like it, as the archive of a folder does.
    zip(paths, QFileInfo(archiveName).completeBaseName(), archiveName, [this, archiveName] {
        FW_LOG_INFO(QStringLiteral("Zipping successfully done to %1").arg(m_zipURL));
        FW_LOG_INFO(QStringLiteral("Using icon for: %1").arg(m_zipURL));
        showItem(m_zipURL, archiveName);
        prepareConnection();
    });
}

void ShareViewController::zip(const QStringList &paths, const QString &root, const QString &archiveName,
                              std::function<void()> zipped)
{
    const QString temporary = FileLocations::temporaryDirectory();
    if (temporary.isEmpty()) {
        zipError();
        return;
    }
    const QString archive = temporary + archiveName;
    m_zipURL = archive;
    runInBackground<QString>(
        this, [paths, root, archive] { return ZipWriter::write(paths, root, archive); },
        [this, zipped = std::move(zipped)](const QString &reason) {
            if (!reason.isEmpty()) {
                FW_LOG_ERROR(QStringLiteral("ZIP Error: %1").arg(reason));
                zipError();
                return;
            }
            zipped();
        });
}

void ShareViewController::showItem(const QString &path, const QString &title)
{
    if (m_warningShown)
        return;
    m_loadingIndicator->hide();
    m_imageView->setPixmap(preview(path));
    m_titleLabel->setText(title);
    m_sendPath = path;
    updateUploadButton();
}

void ShareViewController::prepareConnection()
{
    m_endpoint.status([this](const QByteArray &data, const QString &error) {
        FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
        const QString version = QJsonDocument::fromJson(data).object().value(EndpointStrings::version).toString();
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
    m_endpoint.connections([this](const QByteArray &data, const QString &error) {
        FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
        if (data.isEmpty()) {
            portNotOpen();
            return;
        }
        const QJsonDocument answer = QJsonDocument::fromJson(data);
        if (answer.isNull() || (answer.array().isEmpty() && answer.object().isEmpty())) {
            notSetUp();
            return;
        }
        const QJsonArray entries = answer.array();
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
    m_connections = entries;
    FW_LOG_INFO(QStringLiteral("Host App Connections: %1").arg(QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact))));
    int active = -1;
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        if (entry.value(EndpointStrings::active).toBool())
            active = m_connectionButton->count();
        m_connectionButton->addItem(ShareStrings::connectionItem.arg(entry.value(EndpointStrings::name).toString(),
                                                                     entry.value(EndpointStrings::key).toString().right(4)));
    }
    if (active >= 0)
        m_connectionButton->setCurrentIndex(active);
    updateUploadButton();
}

void ShareViewController::updateUploadButton()
{
    const bool ready = !m_warningShown && !m_sending && !m_sendPath.isEmpty() && m_connectionButton->count() > 0;
    m_uploadButton->setEnabled(ready);
    const QString chosen = qEnvironmentVariable(ShareStrings::connectionVariable);
    if (!ready || chosen.isEmpty())
        return;
    for (qsizetype i = 0; i < m_connections.size(); ++i) {
        if (m_connections.at(i).toObject().value(EndpointStrings::key).toString() == chosen) {
            m_connectionButton->setCurrentIndex(static_cast<int>(i));
            send();
            return;
        }
    }
    FW_LOG_ERROR(QStringLiteral("Share helper: No connection %1").arg(chosen));
}

void ShareViewController::send()
{
    if (m_sending || m_sendPath.isEmpty() || m_connectionButton->currentIndex() < 0)
        return;
    m_sending = true;
    updateUploadButton();
    const QString key = m_connections.at(m_connectionButton->currentIndex()).toObject().value(EndpointStrings::key).toString();
    // One time stamp serves every request of this send.
    const QString timestamp = QVSignature::timestamp(Clock::now());
    auto *halfOpaque = new QGraphicsOpacityEffect(m_imageView);
    halfOpaque->setOpacity(0.5);
    m_imageView->setGraphicsEffect(halfOpaque);
    m_loadingIndicator->show();

    const QString path = m_sendPath;
    FW_LOG_INFO(QStringLiteral("Sharing Extension: Uploading url: %1").arg(QUrl::fromLocalFile(path).toString()));
    runInBackground<std::optional<QByteArray>>(
        this,
        [path]() -> std::optional<QByteArray> {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                return std::nullopt;
            return file.readAll();
        },
        [this, path, key, timestamp](const std::optional<QByteArray> &body) {
            if (!body) {
                FW_LOG_ERROR(QStringLiteral("Share helper: %1 cannot be read").arg(path));
                invalid();
                return;
            }
            post(path, *body, key, timestamp);
        });
}

void ShareViewController::post(const QString &path, const QByteArray &body, const QString &connectionKey,
                               const QString &timestamp)
{
    m_endpoint.upload(QFileInfo(path).fileName(), connectionKey, timestamp, body,
                      [this](const QByteArray &data, const QString &error) {
                          FW_LOG_INFO(QStringLiteral("Host App Response: %1, %2").arg(QString::fromUtf8(data), error));
                          accept();
                      });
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

void ShareViewController::showWarning(const QString &text)
{
    FW_LOG_WARNING(QStringLiteral("Share helper: %1").arg(text));
    m_warningShown = true;
    m_loadingIndicator->hide();
    m_imageView->hide();
    m_warningLabel->setText(text);
    m_warningLabel->show();
    updateUploadButton();
}
