#include "menubar/popover/RecentUploadsList.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppDelegate.h"
#include "core/upgrade/PreferencesImport.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/CloudStats.h"
#include "menubar/popover/CloudStatsUpdater.h"
#include "menubar/popover/QVImportFromFerrywing3ViewController.h"
#include "menubar/popover/QVMoreUploadsInHistoryViewController.h"
#include "menubar/popover/QVNoUploadsViewController.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "platform/base/Log.h"
#include "upload/UploadStrings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int popupLimit = 10;

QString lastPathComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

}

RecentUploadsList::RecentUploadsList(QScrollArea *view, QVAppDelegate &delegate)
    : m_view(view),
      m_delegate(delegate),
      m_cloudStats(std::make_unique<CloudStatsUpdater>([this](const QString &identifier) { return rowFor(identifier); },
                                                       delegate.connectionStore()))
{
}

RecentUploadsList::~RecentUploadsList() = default;

QVRecentUploadsViewController *RecentUploadsList::rowFor(const QString &identifier) const
{
    return m_recentUploadCellPerUploadIdentifier.value(identifier);
}

QVRecentUploadsViewController *RecentUploadsList::newRow(const QString &filename, const QVariantMap &upload,
                                                         double percentage)
{
    auto *row = new QVRecentUploadsViewController(m_delegate);
    row->setFilenameStr(filename);
    row->setUpload(upload);
    row->setUploadPercentage(percentage);
    return row;
}

void RecentUploadsList::refresh(double runningPercentage)
{
    m_recentUploadCellPerUploadIdentifier.clear();
    const QList<Upload> history = HistoryStore::sharedInstance().uploadHistoryForPopup();
    const QVariantList queue = SecureDefaults::shared().value(CoreSettings::queue);
    const QVariantList aborted = SecureDefaults::shared().value(CoreSettings::aborted);
    const QVariantMap running = m_delegate.uploadInProgress();
    if (running.isEmpty() && history.isEmpty() && queue.isEmpty() && aborted.isEmpty()) {
        showEmptyState();
        return;
    }

    QList<QWidget *> rows;
    QList<std::pair<QVRecentUploadsViewController *, Upload>> cloudRows;
    QList<QVariantMap> records;
    for (const Upload &upload : history) {
        QString error;
        const std::optional<QVariantMap> record = upload.record(&error);
        if (!record) {
            FW_LOG_ERROR(QStringLiteral("Unable to show history item %1: %2").arg(upload.identifier, error));
            continue;
        }
        QVRecentUploadsViewController *row =
            newRow(record->value(UploadStrings::originalFilename).toString(), *record, 0.0);
        row->setUploadObj(upload);
        rows << row;
        m_recentUploadCellPerUploadIdentifier.insert(upload.identifier, row);
        records << *record;
        if (CloudStats::isCloud(*record))
            cloudRows.append({row, upload});
    }
    const int position = running.isEmpty() ? 0 : 1;
    if (!running.isEmpty()) {
        rows.insert(0, newRow(running.value(UploadStrings::filename).toString(), running, runningPercentage));
    }
    for (const QVariant &entry : aborted) {
        const QVariantMap map = entry.toMap();
        const QString path = map.value(UploadStrings::path).toString();
        const QVariantMap row{{UploadStrings::filename, lastPathComponent(path)},
                              {UploadStrings::originalFilename, path},
                              {MenubarStrings::isAborted, true},
                              {UploadStrings::date, QDateTime::currentDateTime()},
                              {UploadStrings::connectionId, map.value(UploadStrings::connectionId)},
                              {UploadStrings::connection, map.value(UploadStrings::connectionId)}};
        rows.insert(position, newRow(lastPathComponent(path), row, -1.0));
    }
    for (int index = 0; index < queue.size(); ++index) {
        const QString path = queue.at(index).toString();
        const QVariantMap row{{UploadStrings::filename, lastPathComponent(path)},
                              {UploadStrings::originalFilename, path},
                              {MenubarStrings::inQueue, true},
                              {UploadStrings::date, QDateTime::currentDateTime()}};
        QVRecentUploadsViewController *queued = newRow(lastPathComponent(path), row, -1.0);
        queued->setQueueIndex(index);
        rows.insert(position, queued);
    }
    if (history.size() >= popupLimit)
        rows << new QVMoreUploadsInHistoryViewController(m_delegate);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("recentUploadsContent"));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QWidget *row : rows) {
        if (auto *upload = qobject_cast<QVRecentUploadsViewController *>(row))
            upload->setUp();
        layout->addWidget(row);
    }
    layout->addStretch();
    for (const auto &[row, upload] : cloudRows)
        row->setUpUsageLabelsWithDownloads(upload.cache_requests, upload.cache_bytes);
    m_cloudStats->updateCloudStats(records);
    install(content);
    m_view->verticalScrollBar()->setValue(0);
}

void RecentUploadsList::showEmptyState()
{
    if (PreferencesImport::isOffered(SecureDefaults::shared())) {
        install(new QVImportFromFerrywing3ViewController(m_delegate));
        return;
    }
    const bool connections = !m_delegate.connectionStore().getConnectionsDictionaryCorrectlySorted().isEmpty();
    install(new QVNoUploadsViewController(connections ? QVNoUploadsViewController::Form::NoUploadsView2
                                                      : QVNoUploadsViewController::Form::NoUploadsView,
                                          m_delegate));
}

// A row's own button may have started this rebuild, so the old rows go once their code has returned.
void RecentUploadsList::install(QWidget *content)
{
    if (QWidget *old = m_view->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    m_view->setWidget(content);
}
