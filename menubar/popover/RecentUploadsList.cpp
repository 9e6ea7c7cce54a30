#include "menubar/popover/RecentUploadsList.h"

#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/UploadStatus.h"
#include "core/connections/ConnectionStore.h"
#include "core/upgrade/PreferencesImport.h"
#include "core/history/HistoryStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarStrings.h"
#include "menubar/history/CloudStats.h"
#include "menubar/history/UploadIcon.h"
#include "menubar/popover/CloudStatsUpdater.h"
#include "menubar/popover/QVImportFromFerrywing3ViewController.h"
#include "menubar/popover/QVMoreUploadsInHistoryViewController.h"
#include "menubar/popover/QVNoUploadsViewController.h"
#include "menubar/popover/QVRecentUploadsViewController.h"
#include "platform/base/Log.h"
#include "upload/UploadStrings.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <utility>

namespace {

constexpr int popupLimit = 10;
// Rows made beyond each edge of the visible part, so that scrolling finds them ready.
constexpr int rowsBeyondView = 20;
const QString runningKey = QStringLiteral("r");

QString lastPathComponent(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

RecentUploadsList::Entry entry(const QString &key, const QString &filename, const QVariantMap &upload = {},
                               double percentage = -1.0)
{
    RecentUploadsList::Entry made;
    made.key = key;
    made.filename = filename;
    made.upload = upload;
    made.percentage = percentage;
    return made;
}

bool sameUpload(const std::optional<Upload> &a, const std::optional<Upload> &b)
{
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->rowId == b->rowId && a->cache_bytes == b->cache_bytes && a->cache_requests == b->cache_requests
           && a->restrictedUrl == b->restrictedUrl && a->trackingUrl == b->trackingUrl;
}

bool sameEntry(const RecentUploadsList::Entry &a, const RecentUploadsList::Entry &b)
{
    return a.filename == b.filename && a.queuedPath == b.queuedPath && a.upload == b.upload
           && a.thumbnail == b.thumbnail && sameUpload(a.uploadObj, b.uploadObj);
}

}

RecentUploadsList::RecentUploadsList(QScrollArea *view, ConnectionStore &connections, WindowOpener &windows,
                                     UploadStatus &uploadStatus)
    : m_view(view),
      m_connections(connections),
      m_windows(windows),
      m_uploadStatus(uploadStatus),
      m_cloudStats(std::make_unique<CloudStatsUpdater>([this](const QString &identifier) { return rowFor(identifier); },
                                                       connections))
{
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    m_view->viewport()->installEventFilter(this);
}

RecentUploadsList::~RecentUploadsList() = default;

QVRecentUploadsViewController *RecentUploadsList::rowFor(const QString &identifier) const
{
    return qobject_cast<QVRecentUploadsViewController *>(m_rows.value(QStringLiteral("h\n") + identifier).row.data());
}

void RecentUploadsList::refresh(double runningPercentage)
{
    const QList<Upload> history = HistoryStore::sharedInstance().uploadHistoryForPopup();
    QList<QVariantMap> records;
    readEntries(runningPercentage, history, &records);
    if (count() == 0) {
        showEmptyState();
        return;
    }
    showList();
    m_cloudStats->updateCloudStats(records);
    m_view->verticalScrollBar()->setValue(0);
}

// The order of the list: the running upload, then queued and failed entries, each group last first, then the
// history newest first, then the footer.
void RecentUploadsList::readEntries(double runningPercentage, const QList<Upload> &history, QList<QVariantMap> *records)
{
    m_queue = SecureDefaults::shared().value(CoreSettings::queue);
    const QVariantList aborted = SecureDefaults::shared().value(CoreSettings::aborted);
    const QVariantMap running = m_uploadStatus.uploadInProgress();
    m_head.clear();
    m_tail.clear();
    if (!running.isEmpty())
        m_head.append(entry(runningKey, running.value(UploadStrings::filename).toString(), running, runningPercentage));
    QHash<QString, int> failures;
    for (qsizetype index = aborted.size() - 1; index >= 0; --index) {
        const QVariantMap map = aborted.at(index).toMap();
        const QString path = map.value(UploadStrings::path).toString();
        const QString connection = map.value(UploadStrings::connectionId).toString();
        const QString key = QStringLiteral("f\n%1\n%2").arg(path, connection);
        const QVariantMap row{{UploadStrings::filename, lastPathComponent(path)},
                              {UploadStrings::originalFilename, path},
                              {MenubarStrings::isAborted, true},
                              {UploadStrings::connectionId, connection},
                              {UploadStrings::connection, connection}};
        m_tail.append(entry(QStringLiteral("%1\n%2").arg(key).arg(failures[key]++), lastPathComponent(path), row));
    }
    QHash<qint64, Decoded> decoded;
    for (const Upload &upload : history) {
        const std::optional<QVariantMap> record = recordOf(upload);
        if (!record)
            continue;
        decoded.insert(upload.rowId, {upload.payload, *record});
        Entry finished = entry(QStringLiteral("h\n") + upload.identifier,
                               record->value(UploadStrings::originalFilename).toString(), *record, 0.0);
        finished.uploadObj = upload;
        finished.thumbnail = QFileInfo::exists(UploadIcon::thumbnailPath(*record));
        m_tail.append(finished);
        records->append(*record);
    }
    m_decoded = std::move(decoded);
    if (history.size() >= popupLimit) {
        Entry footer = entry(QStringLiteral("footer"), {});
        footer.footer = true;
        m_tail.append(footer);
    }
}

// Decoded once while the row stays the same: the list is read again after every upload of a queue.
std::optional<QVariantMap> RecentUploadsList::recordOf(const Upload &upload) const
{
    const auto known = m_decoded.constFind(upload.rowId);
    if (known != m_decoded.cend() && known->payload == upload.payload)
        return known->record;
    QString error;
    std::optional<QVariantMap> record = upload.record(&error);
    if (!record)
        FW_LOG_ERROR(QStringLiteral("Unable to show history item %1: %2").arg(upload.identifier, error));
    return record;
}

int RecentUploadsList::count() const
{
    return int(m_head.size() + m_queue.size() + m_tail.size());
}

// A queued row is known by its path and its place counted from the end of the queue, which stays while the files
// before it leave.
RecentUploadsList::Entry RecentUploadsList::entryAt(int index) const
{
    if (index < m_head.size())
        return m_head.at(index);
    const int place = index - int(m_head.size());
    if (place >= m_queue.size())
        return m_tail.at(place - m_queue.size());
    const int queueIndex = int(m_queue.size()) - 1 - place;
    const QString path = m_queue.at(queueIndex).toString();
    Entry queued = entry(QStringLiteral("q\n%1\n%2").arg(path).arg(place), lastPathComponent(path));
    queued.queuedPath = path;
    queued.queueIndex = queueIndex;
    return queued;
}

void RecentUploadsList::showEmptyState()
{
    m_head.clear();
    m_queue.clear();
    m_tail.clear();
    m_rows.clear();
    if (PreferencesImport::isOffered(SecureDefaults::shared())) {
        install(new QVImportFromFerrywing3ViewController(m_windows));
        return;
    }
    const bool connections = !m_connections.getConnectionsDictionaryCorrectlySorted().isEmpty();
    install(new QVNoUploadsViewController(connections ? QVNoUploadsViewController::Form::NoUploadsView2
                                                      : QVNoUploadsViewController::Form::NoUploadsView,
                                          m_windows));
}

// The list's own content: a plain widget as tall as all its rows, which sit where they belong.
void RecentUploadsList::showList()
{
    if (!m_content || m_view->widget() != m_content) {
        m_rows.clear();
        m_content = new QWidget;
        m_content->setObjectName(QStringLiteral("recentUploadsContent"));
        m_content->installEventFilter(this);
        install(m_content);
    }
    const bool footer = !m_tail.isEmpty() && m_tail.constLast().footer;
    int height = (count() - (footer ? 1 : 0)) * QVRecentUploadsViewController::height;
    if (footer)
        height += QVMoreUploadsInHistoryViewController::height;
    m_content->setMinimumHeight(height);
    placeRows();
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

// Makes the rows near the visible part, moves those that stay and drops the others. A row stays when it shows the
// same; a queued row only learns its new place in the queue, a finished one how long ago its upload is now.
void RecentUploadsList::placeRows()
{
    if (!m_content || count() == 0)
        return;
    const int rowHeight = QVRecentUploadsViewController::height;
    const int shownTop = m_view->verticalScrollBar()->value();
    const int shownHeight = std::max(m_view->viewport()->height(), rowHeight);
    const int first = std::max(0, shownTop / rowHeight - rowsBeyondView);
    const int last = std::min(count() - 1, (shownTop + shownHeight) / rowHeight + rowsBeyondView);
    QHash<QString, Shown> kept;
    for (int index = first; index <= last; ++index) {
        Entry now = entryAt(index);
        Shown shown = m_rows.take(now.key);
        if (!shown.row && now.key == runningKey && m_spareRunning && m_spareRunning->parentWidget() == m_content)
            shown.row = std::exchange(m_spareRunning, nullptr);
        if (shown.row && !sameEntry(shown.entry, now)) {
            if (now.key == runningKey) {
                fill(qobject_cast<QVRecentUploadsViewController *>(shown.row.data()), now);
            } else {
                dropRow(shown.row);
                shown.row = nullptr;
            }
        }
        if (!shown.row) {
            shown.row = makeRow(now);
        } else if (auto *row = qobject_cast<QVRecentUploadsViewController *>(shown.row.data())) {
            row->setQueueIndex(now.queueIndex);
            row->tellTime();
        }
        const int height = now.footer ? QVMoreUploadsInHistoryViewController::height : rowHeight;
        shown.row->setGeometry(0, index * rowHeight, m_content->width(), height);
        shown.row->show();
        shown.entry = std::move(now);
        kept.insert(shown.entry.key, shown);
    }
    for (const Shown &left : std::as_const(m_rows)) {
        if (left.row && left.entry.key == runningKey && !kept.contains(runningKey)) {
            left.row->hide();
            m_spareRunning = left.row;
        } else {
            dropRow(left.row);
        }
    }
    m_rows = std::move(kept);
}

QWidget *RecentUploadsList::makeRow(const Entry &entry)
{
    if (entry.footer)
        return new QVMoreUploadsInHistoryViewController(m_windows, m_content);
    auto *row = new QVRecentUploadsViewController(m_connections, m_uploadStatus, m_content);
    fill(row, entry);
    return row;
}

// The running row is filled again for the next running file rather than made anew after every upload.
void RecentUploadsList::fill(QVRecentUploadsViewController *row, const Entry &entry)
{
    row->setFilenameStr(entry.filename);
    QVariantMap upload = entry.upload;
    if (entry.queueIndex >= 0) {
        upload = {{UploadStrings::filename, entry.filename},
                  {UploadStrings::originalFilename, entry.queuedPath},
                  {MenubarStrings::inQueue, true}};
    }
    // Queued and failed rows show their state in the place of a time.
    if (!upload.contains(UploadStrings::date))
        upload.insert(UploadStrings::date, QDateTime::currentDateTime());
    row->setUpload(upload);
    row->setUploadPercentage(entry.percentage);
    row->setQueueIndex(entry.queueIndex);
    if (entry.uploadObj)
        row->setUploadObj(*entry.uploadObj);
    row->setUp();
    if (entry.uploadObj && row->isCloud())
        row->setUpUsageLabelsWithDownloads(entry.uploadObj->cache_requests, entry.uploadObj->cache_bytes);
}

// A row's own button may have started this refresh: it goes once its code has returned.
void RecentUploadsList::dropRow(QWidget *row)
{
    if (!row)
        return;
    row->hide();
    row->setParent(nullptr);
    row->deleteLater();
}

// The rows follow the width of the view, and more of them come into view when it grows.
bool RecentUploadsList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_view->viewport() || watched == m_content) && event->type() == QEvent::Resize)
        placeRows();
    return QObject::eventFilter(watched, event);
}
