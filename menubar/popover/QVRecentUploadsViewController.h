#pragma once

#include "core/history/Upload.h"
#include "menubar/popover/PacedCall.h"
#include "platform/base/NotificationCenter.h"

#include <QVariantMap>
#include <QWidget>

#include <optional>

class ConnectionStore;
class QLabel;
class QProgressBar;
class QToolButton;
class QVPreviewImageView;
class UploadStatus;

// One row of the popover's recent uploads: a finished upload (thumbnail, name, time, copy and menu buttons), the
// running upload (progress bar, abort), a file waiting in the queue or an upload that failed (click to retry).
// The list sets the properties, then calls setUp() once; a row never changes its kind.
class QVRecentUploadsViewController : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { Running, Queued, Failed, Finished };

    static constexpr int height = 59;

    QVRecentUploadsViewController(const ConnectionStore &connections, UploadStatus &uploadStatus,
                                  QWidget *parent = nullptr);
    ~QVRecentUploadsViewController() override;

    void setFilenameStr(const QString &filename) { m_filenameStr = filename; }
    // A history record, the running upload's record, or the list's queued or aborted row dictionary.
    void setUpload(const QVariantMap &upload) { m_upload = upload; }
    QVariantMap upload() const { return m_upload; }
    void setUploadObj(const Upload &upload) { m_uploadObj = upload; }
    void setUploadPercentage(double percentage) { m_uploadPercentage = percentage; }
    double uploadPercentage() const { return m_uploadPercentage; }
    // A queued row's position in the "queue" array, so that removing it leaves an equal path queued twice.
    void setQueueIndex(int index) { m_queueIndex = index; }

    void setUp();

    // Ferrywing Cloud's download count and traffic in bytes; -1 and -1 when none are known: the upload time shows.
    void setUpUsageLabelsWithDownloads(qint64 downloads, qint64 traffic);
    bool isCloud() const;
    // The upload's time as relative text; empty without a date.
    QString uploadTimeAgo() const;
    // A finished row tells its time anew: a row kept from an earlier opening of the popover would say "Just now"
    // for good.
    void tellTime();

    static Kind kindOf(const QVariantMap &upload);
    Kind kind() const { return kindOf(m_upload); }

    void click();
    void menuButtonPressed();
    void trashButtonPressed();
    void retry();
    void removeFromQueue();
    void removeFromRetries();
    void abortUpload();

    QLabel *filename() const { return m_filename; }
    QLabel *timestamp() const { return m_timestamp; }
    QLabel *connectionLabel() const { return m_connectionLabel; }
    QLabel *downloadsLabel() const { return m_downloadsLabel; }
    QLabel *trafficLabel() const { return m_trafficLabel; }
    QProgressBar *progress() const { return m_progress; }
    QVPreviewImageView *image() const { return m_image; }
    QToolButton *cpyButton() const { return m_cpyButton; }
    QToolButton *menuButton() const { return m_menuButton; }
    QToolButton *trashButton() const { return m_trashButton; }
    bool isActive() const { return m_isActive; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildViews();
    void observeUploadPercentage();
    QWidget *buildUsageViews();
    void setUpImage();
    void prepareConnection();
    void changeUploadPercentage(double percentage);
    void setActive(bool active);
    bool hasUploadedTo() const;
    void popUpMenu(QPoint globalPosition);

    QString m_filenameStr;
    const ConnectionStore &m_connections;
    UploadStatus &m_uploadStatus;
    QVariantMap m_upload;
    std::optional<Upload> m_uploadObj;
    double m_uploadPercentage = 0.0;
    int m_queueIndex = -1;
    bool m_isActive = false;

    QVPreviewImageView *m_image = nullptr;
    QLabel *m_filename = nullptr;
    QLabel *m_timestamp = nullptr;
    QLabel *m_connectionLabel = nullptr;
    QWidget *m_usage = nullptr;
    QLabel *m_downloadsLabel = nullptr;
    QLabel *m_trafficLabel = nullptr;
    QProgressBar *m_progress = nullptr;
    QToolButton *m_cpyButton = nullptr;
    QToolButton *m_menuButton = nullptr;
    QToolButton *m_trashButton = nullptr;
    NotificationCenter::Observer m_percentageObserver;
    PacedCall m_progressFrame;
};
