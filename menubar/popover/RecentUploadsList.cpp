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
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

constexpr int popupLimit = 10;
// Rows made beyond each edge of the visible part, so that scrolling finds them ready.
constexpr int rowsBeyondView = 20;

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

}

RecentUploadsList::RecentUploadsList(QScrollArea *view, QVAppDelegate &delegate)
    : m_view(view),
      m_delegate(delegate),
      m_cloudStats(std::make_unique<CloudStatsUpdater>([this](const QString &identifier) { return rowFor(identifier); },
                                                       delegate.connectionStore()))
{
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeRows(); });
    m_view->viewport()->installEventFilter(this);
}

RecentUploadsList::~RecentUploadsList() = default;

QVRecentUploadsViewController *RecentUploadsList::rowFor(const QString &identifier) const
{
    return qobject_cast<QVRecentUploadsViewController *>(m_rows.value(QStringLiteral("h\n") + identifier).data());
}

void RecentUploadsList::refresh(double runningPercentage)
{
    const QList<Upload> history = HistoryStore::sharedInstance().uploadHistoryForPopup();
    QList<QVariantMap> records;
    QList<Entry> fresh = entries(runningPercentage, history, &records);
    if (fresh.isEmpty()) {
        showEmptyState();
        return;
    }

    QHash<QString, qsizetype> positions;
    positions.reserve(fresh.size());
    for (qsizetype index = 0; index < fresh.size(); ++index)
        positions.insert(fresh.at(index).key, index);
    QHash<QString, qsizetype> before;
    for (qsizetype index = 0; index < m_entries.size(); ++index) {
        if (m_rows.contains(m_entries.at(index).key))
            before.insert(m_entries.at(index).key, index);
    }
    // A row stays when it shows the same; a queued row only learns its new place in the queue.
    for (auto shown = before.cbegin(); shown != before.cend(); ++shown) {
        const Entry &old = m_entries.at(shown.value());
        const qsizetype position = positions.value(shown.key(), -1);
        const Entry *now = position < 0 ? nullptr : &fresh.at(position);
        if (!now || now->filename != old.filename || now->upload != old.upload
            || !sameUpload(now->uploadObj, old.uploadObj)) {
            removeRow(shown.key());
        } else if (auto *row = qobject_cast<QVRecentUploadsViewController *>(m_rows.value(shown.key()).data())) {
            row->setQueueIndex(now->queueIndex);
        }
    }
    m_entries = std::move(fresh);
    showList();
    m_cloudStats->updateCloudStats(records);
    m_view->verticalScrollBar()->setValue(0);
}

// The order of the list: the running upload, then failed and queued entries, each group last first, then the
// history newest first, then the footer.
QList<RecentUploadsList::Entry> RecentUploadsList::entries(double runningPercentage, const QList<Upload> &history,
                                                           QList<QVariantMap> *records) const
{
    const QVariantList queue = SecureDefaults::shared().value(CoreSettings::queue);
    const QVariantList aborted = SecureDefaults::shared().value(CoreSettings::aborted);
    const QVariantMap running = m_delegate.uploadInProgress();
    QList<Entry> list;
    if (running.isEmpty() && history.isEmpty() && queue.isEmpty() && aborted.isEmpty())
        return list;
    list.reserve(queue.size() + aborted.size() + history.size() + 2);

    if (!running.isEmpty())
        list.append(
            entry(QStringLiteral("r"), running.value(UploadStrings::filename).toString(), running, runningPercentage));
    // A path queued more than once has a row for each time.
    QHash<QString, int> times;
    for (qsizetype index = queue.size() - 1; index >= 0; --index) {
        const QString path = queue.at(index).toString();
        Entry queued = entry(QStringLiteral("q\n%1\n%2").arg(path).arg(times[path]++), lastPathComponent(path));
        queued.queuedPath = path;
        queued.queueIndex = int(index);
        list.append(queued);
    }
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
        list.append(entry(QStringLiteral("%1\n%2").arg(key).arg(failures[key]++), lastPathComponent(path), row));
    }
    for (const Upload &upload : history) {
        QString error;
        const std::optional<QVariantMap> record = upload.record(&error);
        if (!record) {
            FW_LOG_ERROR(QStringLiteral("Unable to show history item %1: %2").arg(upload.identifier, error));
            continue;
        }
        Entry finished = entry(QStringLiteral("h\n") + upload.identifier,
                               record->value(UploadStrings::originalFilename).toString(), *record, 0.0);
        finished.uploadObj = upload;
        list.append(finished);
        records->append(*record);
    }
    if (history.size() >= popupLimit) {
        Entry footer = entry(QStringLiteral("footer"), {});
        footer.footer = true;
        list.append(footer);
    }
    return list;
}

void RecentUploadsList::showEmptyState()
{
    m_entries.clear();
    m_rows.clear();
    if (PreferencesImport::isOffered(SecureDefaults::shared())) {
        install(new QVImportFromFerrywing3ViewController(m_delegate));
        return;
    }
    const bool connections = !m_delegate.connectionStore().getConnectionsDictionaryCorrectlySorted().isEmpty();
    install(new QVNoUploadsViewController(connections ? QVNoUploadsViewController::Form::NoUploadsView2
                                                      : QVNoUploadsViewController::Form::NoUploadsView,
                                          m_delegate));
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
    const int rows = int(m_entries.size()) - (m_entries.constLast().footer ? 1 : 0);
    int height = rows * QVRecentUploadsViewController::height;
    if (m_entries.constLast().footer)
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

int RecentUploadsList::top(int index) const
{
    return index * QVRecentUploadsViewController::height;
}

// Makes the rows near the visible part, moves those that stay and drops the others.
void RecentUploadsList::placeRows()
{
    if (!m_content || m_entries.isEmpty())
        return;
    const int shownTop = m_view->verticalScrollBar()->value();
    const int shownHeight = std::max(m_view->viewport()->height(), QVRecentUploadsViewController::height);
    const int first = std::max(0, shownTop / QVRecentUploadsViewController::height - rowsBeyondView);
    const int last = std::min(int(m_entries.size()) - 1,
                              (shownTop + shownHeight) / QVRecentUploadsViewController::height + rowsBeyondView);
    QHash<QString, QPointer<QWidget>> kept;
    for (int index = first; index <= last; ++index) {
        const Entry &entry = m_entries.at(index);
        QWidget *row = m_rows.take(entry.key);
        if (!row)
            row = makeRow(entry);
        const int height =
            entry.footer ? QVMoreUploadsInHistoryViewController::height : QVRecentUploadsViewController::height;
        row->setGeometry(0, top(index), m_content->width(), height);
        row->show();
        kept.insert(entry.key, row);
    }
    for (auto left = m_rows.cbegin(); left != m_rows.cend(); ++left) {
        if (QWidget *row = left.value()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
    }
    m_rows = std::move(kept);
}

QWidget *RecentUploadsList::makeRow(const Entry &entry)
{
    if (entry.footer)
        return new QVMoreUploadsInHistoryViewController(m_delegate, m_content);
    auto *row = new QVRecentUploadsViewController(m_delegate, m_content);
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
    return row;
}

void RecentUploadsList::removeRow(const QString &key)
{
    if (QWidget *row = m_rows.take(key)) {
        row->hide();
        row->setParent(nullptr);
        row->deleteLater();
    }
}

// The rows follow the width of the view, and more of them come into view when it grows.
bool RecentUploadsList::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_view->viewport() || watched == m_content) && event->type() == QEvent::Resize)
        placeRows();
    return QObject::eventFilter(watched, event);
}
