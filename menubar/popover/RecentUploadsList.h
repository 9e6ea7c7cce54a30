#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>

class QVAppDelegate;
class QScrollArea;
class QWidget;
class CloudStatsUpdater;
class QVRecentUploadsViewController;

// The middle of the popover, built anew on every refresh: the running upload, the queued files (last first), the
// failed uploads (last first), the ten newest uploads of the history and, when there may be more, a footer that
// opens the history window. With nothing to show, the empty state, or the offer to import Ferrywing 3 preferences.
// Ferrywing Cloud rows show their last known statistics, then fresh ones.
class RecentUploadsList
{
public:
    RecentUploadsList(QScrollArea *view, QVAppDelegate &delegate);
    ~RecentUploadsList();

    // runningPercentage: the running upload's progress so far, in percent.
    void refresh(double runningPercentage);
    // The row shown for a history upload, by its identifier; null when none is shown.
    QVRecentUploadsViewController *rowFor(const QString &identifier) const;

private:
    void showEmptyState();
    void install(QWidget *content);
    QVRecentUploadsViewController *newRow(const QString &filename, const QVariantMap &upload, double percentage);

    QScrollArea *m_view;
    QVAppDelegate &m_delegate;
    QHash<QString, QPointer<QVRecentUploadsViewController>> m_recentUploadCellPerUploadIdentifier;
    std::unique_ptr<CloudStatsUpdater> m_cloudStats;
};
