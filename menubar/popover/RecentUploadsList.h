#pragma once

#include "core/history/Upload.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <optional>

class CloudStatsUpdater;
class ConnectionStore;
class QScrollArea;
class QVRecentUploadsViewController;
class QWidget;
class UploadStatus;
class WindowOpener;

// The middle of the popover: the running upload, the queued files (last first), the failed uploads (last first), the
// ten newest uploads of the history and, when there may be more, a footer that opens the history window. With
// nothing to show, the empty state, or the offer to import Ferrywing 3 preferences. Ferrywing Cloud rows show their
// last known statistics, then fresh ones.
// A refresh keeps the rows that stay as they were and makes only those that changed. Rows have one height, so only
// those near the visible part of the list exist: the others are made as the list scrolls to them.
class RecentUploadsList : public QObject
{
public:
    RecentUploadsList(QScrollArea *view, ConnectionStore &connections, WindowOpener &windows,
                      UploadStatus &uploadStatus);
    ~RecentUploadsList() override;

    // runningPercentage: the running upload's progress so far, in percent.
    void refresh(double runningPercentage);
    // The row shown for a history upload, by its identifier; null when none is shown.
    QVRecentUploadsViewController *rowFor(const QString &identifier) const;

    // What one place of the list shows; the row widget is made from it when the place comes into view.
    struct Entry
    {
        QString key;  // the same for the same row across refreshes
        QString filename;
        QVariantMap upload;  // empty for a queued file: made with its row
        std::optional<Upload> uploadObj;
        double percentage = -1.0;
        QString queuedPath;
        int queueIndex = -1;
        bool footer = false;
        bool thumbnail = false;  // written after the upload's record, so a row made before it is made again
    };

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Shown
    {
        QPointer<QWidget> row;
        Entry entry;
    };

    // The places of the running upload, the failed uploads and the history with the footer; the queued files lie
    // between them and are read from the queue only for the places shown.
    void readEntries(double runningPercentage, const QList<Upload> &history, QList<QVariantMap> *records);
    std::optional<QVariantMap> recordOf(const Upload &upload) const;
    int count() const;
    Entry entryAt(int index) const;
    void showEmptyState();
    void showList();
    void install(QWidget *content);
    void placeRows();
    QWidget *makeRow(const Entry &entry);
    void fill(QVRecentUploadsViewController *row, const Entry &entry);
    static void dropRow(QWidget *row);

    QScrollArea *m_view;
    ConnectionStore &m_connections;
    WindowOpener &m_windows;
    UploadStatus &m_uploadStatus;
    QPointer<QWidget> m_content;  // the list's own content; null while another view is shown
    QList<Entry> m_head;
    QVariantList m_queue;
    QList<Entry> m_tail;
    QHash<QString, Shown> m_rows;
    // The running row while no upload runs, for the next one to take.
    QPointer<QWidget> m_spareRunning;
    // The history records of the last refresh by row, kept while their stored form stays the same.
    struct Decoded
    {
        QByteArray payload;
        QVariantMap record;
    };
    QHash<qint64, Decoded> m_decoded;
    std::unique_ptr<CloudStatsUpdater> m_cloudStats;
};
