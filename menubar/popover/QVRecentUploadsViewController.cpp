/*
 * Shows one upload as a row of the popover's recent-uploads list: an icon or thumbnail, the name,
 * and then a time, a status text, progress or usage, plus buttons that appear on hover. setUp
 * reads the row's upload and picks texts, icons and tooltips by its kind. Clicks, the menu button
 * and the trash button then act by the same kind: open, retry, abort, remove from the queue or
 * retry list, or delete. Queue and retry changes are written to SecureDefaults and followed by a
 * popover reload. Progress comes from an upload event, moves to the main thread and reaches the
 * bar at most once a frame.
 */
#include "menubar/popover/QVRecentUploadsViewController.h"

#include "core/CoreEvents.h"
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/UploadStatus.h"
#include "core/connections/ConnectionStore.h"
#include "core/SecureDefaults.h"
#include "menubar/MenubarStrings.h"
#include "menubar/MenuText.h"
#include "menubar/history/CloudStats.h"
#include "menubar/history/RelativeDate.h"
#include "menubar/history/UploadActions.h"
#include "menubar/history/UploadIcon.h"
#include "menubar/popover/ElidedLabel.h"
#include "menubar/popover/PopoverImages.h"
#include "menubar/popover/QVPreviewImageView.h"
#include "platform/base/Clock.h"
#include "platform/base/Dispatch.h"
#include "upload/engine/UploadEngine.h"
#include "upload/UploadEvents.h"
#include "upload/UploadStrings.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int imageSide = 40;
constexpr double smallestProgressStep = 0.5;

QLabel *usageIcon(const QString &image, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setPixmap(PopoverImages::pixmap(image, QSize(12, 12)));
    return icon;
}

QLabel *usageLabel(const char *objectName, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setStyleSheet(QStringLiteral("color: #7d858f;"));
    return label;
}

QToolButton *rowButton(const QString &objectName, const QString &image, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(PopoverImages::icon(image));
    button->setIconSize(QSize(16, 16));
    button->setAutoRaise(true);
    button->setToolTip(name);
    button->setAccessibleName(name);
    button->setCursor(Qt::PointingHandCursor);
    // Every row button starts hidden; setActive shows them on hover.
    button->hide();
    return button;
}
}

QVRecentUploadsViewController::QVRecentUploadsViewController(const ConnectionStore &connections,
                                                             UploadStatus &uploadStatus, QWidget *parent)
    : QWidget(parent),
      m_connections(connections),
      m_uploadStatus(uploadStatus),
      m_progressFrame(PacedCall::frameMilliseconds, [this] { m_progress->setValue(qRound(m_uploadPercentage * 10)); })
{
    setObjectName(QStringLiteral("RecentUploadView"));
    setFixedHeight(height);
    setAttribute(Qt::WA_Hover);
    buildViews();
}

QVRecentUploadsViewController::~QVRecentUploadsViewController() = default;

void QVRecentUploadsViewController::buildViews()
{
    m_image = new QVPreviewImageView(this);
    m_image->setObjectName(QStringLiteral("image"));
    m_image->setFixedSize(imageSide, imageSide);
    m_image->setAlignment(Qt::AlignCenter);

    m_filename = new ElidedLabel(this);
    m_filename->setObjectName(QStringLiteral("filename"));
    m_filename->setStyleSheet(QStringLiteral("color: #22262b; font-weight: 600;"));
    m_timestamp = new QLabel(this);
    m_timestamp->setObjectName(QStringLiteral("timestamp"));
    m_timestamp->setStyleSheet(QStringLiteral("color: #7d858f;"));
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->hide();
    m_connectionLabel = new ElidedLabel(this);
    m_connectionLabel->setObjectName(QStringLiteral("connectionLabel"));
    m_connectionLabel->setStyleSheet(QStringLiteral("color: #7d858f;"));
    m_connectionLabel->hide();

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch();
    texts->addWidget(m_filename);
    texts->addWidget(m_timestamp);
    texts->addWidget(buildUsageViews());
    texts->addWidget(m_progress);
    texts->addStretch();

    m_cpyButton = rowButton(QStringLiteral("cpyButton"), QStringLiteral("copy"), MenubarStrings::copyUrl, this);
    m_menuButton = rowButton(QStringLiteral("menuButton"), QStringLiteral("row-menu"), MenubarStrings::menu, this);
    // The trash button's tooltip is set in setUp, once the upload is known.
    m_trashButton = rowButton(QStringLiteral("trashButton"), QStringLiteral("trash"), QString(), this);
    connect(m_cpyButton, &QToolButton::clicked, this, [this] { UploadActions::copyUrl(m_upload); });
    connect(m_menuButton, &QToolButton::clicked, this, &QVRecentUploadsViewController::menuButtonPressed);
    connect(m_trashButton, &QToolButton::clicked, this, &QVRecentUploadsViewController::trashButtonPressed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(8);
    layout->addWidget(m_image);
    layout->addLayout(texts, 1);
    layout->addWidget(m_connectionLabel);
    layout->addWidget(m_cpyButton);
    layout->addWidget(m_menuButton);
    layout->addWidget(m_trashButton);
}

// Downloads and traffic of a Ferrywing Cloud upload, in the place of its time.
QWidget *QVRecentUploadsViewController::buildUsageViews()
{
    m_usage = new QWidget(this);
    m_usage->setObjectName(QStringLiteral("usage"));
    m_downloadsLabel = usageLabel("downloadsLabel", m_usage);
    m_trafficLabel = usageLabel("trafficLabel", m_usage);
    m_downloadsLabel->setToolTip(QStringLiteral("Downloads"));
    m_trafficLabel->setToolTip(QStringLiteral("Traffic"));
    auto *layout = new QHBoxLayout(m_usage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(usageIcon(QStringLiteral("downloads"), m_usage));
    layout->addWidget(m_downloadsLabel);
    layout->addSpacing(8);
    layout->addWidget(usageIcon(QStringLiteral("traffic"), m_usage));
    layout->addWidget(m_trafficLabel);
    layout->addStretch();
    m_usage->hide();
    return m_usage;
}

QVRecentUploadsViewController::Kind QVRecentUploadsViewController::kindOf(const QVariantMap &upload)
{
    // The order decides mixed flags: an entry marked both in the queue and aborted counts as
    // Queued, and a running one is Running whatever else is set.
    if (upload.value(UploadStrings::inProgress).toBool())
        return Kind::Running;
    if (upload.value(MenubarStrings::inQueue).toBool())
        return Kind::Queued;
    if (upload.value(MenubarStrings::isAborted).toBool())
        return Kind::Failed;
    return Kind::Finished;
}

void QVRecentUploadsViewController::setUp()
{
    // Called once the row's upload fields are filled; the kind chosen here also drives the click
    // and button handlers.
    m_filename->setText(m_filenameStr);
    m_timestamp->setText(uploadTimeAgo());
    switch (kind()) {
    case Kind::Running:
        observeUploadPercentage();
        // A range of 1000 gives a step of a tenth of a percent.
        m_progress->setRange(0, 1000);
        m_progress->setValue(qRound(m_uploadPercentage * 10));
        m_progress->show();
        m_timestamp->hide();
        // The close icon and tooltip match what menuButtonPressed does for this kind: abort here,
        // removal for queued and failed rows.
        m_menuButton->setIcon(PopoverImages::icon(QStringLiteral("close")));
        m_menuButton->setToolTip(MenubarStrings::abort);
        break;
    case Kind::Queued:
        m_timestamp->setText(MenubarStrings::uploadInQueue);
        m_menuButton->setIcon(PopoverImages::icon(QStringLiteral("close")));
        m_menuButton->setToolTip(MenubarStrings::remove);
        break;
    case Kind::Failed:
        m_timestamp->setText(MenubarStrings::clickToRetry);
        m_menuButton->setIcon(PopoverImages::icon(QStringLiteral("close")));
        m_menuButton->setToolTip(MenubarStrings::remove);
        prepareConnection();
        break;
    case Kind::Finished:
        // The statistics decide what shows in the time's place.
        if (isCloud())
            m_timestamp->hide();
        prepareConnection();
        m_trashButton->setToolTip(UploadActions::deleteTitle(m_upload));
        // Deleting is offered only when the delete service exists; otherwise the button is
        // disabled and says so in its tooltip.
        m_trashButton->setEnabled(bool(UploadActions::services().deleteFromServer));
        if (!m_trashButton->isEnabled())
            m_trashButton->setToolTip(MenubarStrings::deleteNotBuiltYet);
        break;
    }
    // For finished rows the tooltip set in buildViews stays, so the accessible name is the menu's.
    m_menuButton->setAccessibleName(m_menuButton->toolTip());
    setUpImage();
}

// Only the running row shows progress: with many files queued, an observer per row would turn each progress step
// into as many calls.
void QVRecentUploadsViewController::observeUploadPercentage()
{
    // The handle is kept in a member; the callback may run on any thread, so the change goes
    // through the main thread.
    m_percentageObserver = UploadEvents::onSetUploadPercentage([this](double percentage) {
        Dispatch::onMainThread([this, percentage] { changeUploadPercentage(percentage); }, this);
    });
}

bool QVRecentUploadsViewController::isCloud() const
{
    return CloudStats::isCloud(m_upload);
}

QString QVRecentUploadsViewController::uploadTimeAgo() const
{
    const QDateTime date = m_upload.value(UploadStrings::date).toDateTime();
    // An invalid or missing date gives an empty string, which popUpMenu treats as no time to show.
    return date.isValid() ? RelativeDate::text(date, Clock::now()) : QString();
}

void QVRecentUploadsViewController::tellTime()
{
    // Only finished rows show a time; the others hold a status text or the progress bar.
    if (kind() == Kind::Finished)
        m_timestamp->setText(uploadTimeAgo());
}

void QVRecentUploadsViewController::setUpUsageLabelsWithDownloads(qint64 downloads, qint64 traffic)
{
    // -1 stands for an unknown count. Both unknown (-1, -1) brings the time back; any known value,
    // such as (5, 1024), hides the time and shows the usage.
    const bool known = downloads != -1 || traffic != -1;
    m_timestamp->setVisible(!known);
    m_usage->setVisible(known);
    if (!known) {
        m_timestamp->setText(uploadTimeAgo());
        return;
    }
    m_downloadsLabel->setText(QString::number(downloads));
    m_trafficLabel->setText(CloudStats::trafficText(traffic));
}

void QVRecentUploadsViewController::setUpImage()
{
    const QSize size(imageSide, imageSide);
    if (kind() == Kind::Queued) {
        // Queued and failed rows get a fixed state icon and no preview item, so their thumbnails
        // show no bubble.
        m_image->setPixmap(UploadIcon::icon(QStringLiteral("hourglass"), size));
        return;
    }
    if (kind() == Kind::Failed) {
        m_image->setPixmap(UploadIcon::icon(QStringLiteral("failedUpload"), size));
        return;
    }
    if (kind() == Kind::Finished) {
        // Only finished rows give the view their upload, so hovering previews it and a click opens
        // its link.
        m_image->setItem(m_upload);
        m_image->setSmall(true);
    }
    m_image->setPixmap(UploadIcon::pixmap(m_upload, size));
}

// A name only helps when there is more than one connection to tell apart.
void QVRecentUploadsViewController::prepareConnection()
{
    // Cleared first, so setActive's empty-text test hides the label whenever no name applies.
    m_connectionLabel->clear();
    const QString key = m_upload.value(UploadStrings::connection).toString();
    if (key.isEmpty() || m_connections.getConnections().size() < 2)
        return;
    const QVariantMap connection = m_connections.getConnectionWithKey(key);
    m_connectionLabel->setText(connection.value(CoreStrings::name).toString());
}

// Steps under half a percent are not worth a repaint, and a lower value belongs to the next upload. The bar draws
// itself at once on each change, so the steps reach it once a frame.
void QVRecentUploadsViewController::changeUploadPercentage(double percentage)
{
    // Example: at 10.0, a report of 10.3 is dropped (a step of 0.3), while 10.6 is kept and shows
    // as 106 of 1000; any lower value is dropped too.
    if (percentage - m_uploadPercentage < smallestProgressStep)
        return;
    m_uploadPercentage = percentage;
    // Several requests within one frame end in a single setValue.
    m_progressFrame.request();
}

bool QVRecentUploadsViewController::hasUploadedTo() const
{
    // A non-empty uploadedTo is required for the trash button and the context menu.
    return !m_upload.value(UploadStrings::uploadedTo).toString().isEmpty();
}

void QVRecentUploadsViewController::click()
{
    // Running and queued rows ignore clicks; they act only through the menu button.
    switch (kind()) {
    case Kind::Running:
    case Kind::Queued:
        return;
    case Kind::Failed:
        retry();
        return;
    case Kind::Finished:
        UploadActions::open(m_upload);
        return;
    }
}

void QVRecentUploadsViewController::menuButtonPressed()
{
    switch (kind()) {
    case Kind::Running:
        abortUpload();
        return;
    case Kind::Queued:
        removeFromQueue();
        return;
    case Kind::Failed:
        removeFromRetries();
        return;
    case Kind::Finished:
        // Opened at a fixed offset from the button's top-left, in screen coordinates.
        popUpMenu(m_menuButton->mapToGlobal(QPoint(20, 10)));
        return;
    }
}

void QVRecentUploadsViewController::trashButtonPressed()
{
    // The trash button is only shown for finished rows with a server path; other kinds fall
    // through to the menu button's action.
    if (kind() == Kind::Finished)
        UploadActions::deleteFromServer(m_upload, UploadActions::Confirm::WhenUnsure);
    else
        menuButtonPressed();
}

// A Ferrywing Cloud row shows its statistics in the place of its time, so the menu names the time.
void QVRecentUploadsViewController::popUpMenu(QPoint globalPosition)
{
    // Without an upload object a default-constructed one is passed.
    QMenu *menu = UploadActions::menu(m_uploadObj.value_or(Upload()), m_upload, UploadActions::Confirm::No, this);
    const QString timeAgo = uploadTimeAgo();
    if (isCloud() && !timeAgo.isEmpty()) {
        // A menu with no actions yields a null pointer here, and inserting before null appends the
        // item.
        QAction *first = menu->actions().value(0);
        auto *uploaded = new QAction(MenuText::escaped(MenubarStrings::uploadedAgo.arg(timeAgo)), menu);
        uploaded->setObjectName(QStringLiteral("uploadedAgo"));
        uploaded->setEnabled(false);
        menu->insertAction(first, uploaded);
        menu->insertSeparator(first);
    }
    menu->popup(globalPosition);
}

void QVRecentUploadsViewController::retry()
{
    // The original file and connection id go to a fresh upload; removeFromRetries reloads the
    // popover, and a second reload follows once the new upload is started.
    const QString path = m_upload.value(UploadStrings::originalFilename).toString();
    const QString connectionId = m_upload.value(UploadStrings::connectionId).toString();
    removeFromRetries();
    UploadEngine::create()->upload(path, connectionId);
    CoreEvents::reloadPopover();
}

void QVRecentUploadsViewController::removeFromQueue()
{
    QVariantList queue = SecureDefaults::shared().value(CoreSettings::queue);
    // An index outside the queue removes nothing, but the list is still written back and the
    // popover reloaded. Example: index 3 in a queue of three.
    if (m_queueIndex >= 0 && m_queueIndex < queue.size())
        queue.removeAt(m_queueIndex);
    SecureDefaults::shared().setValue(CoreSettings::queue, queue);
    CoreEvents::reloadPopover();
}

void QVRecentUploadsViewController::removeFromRetries()
{
    const QString path = m_upload.value(UploadStrings::originalFilename).toString();
    const QString connectionId = m_upload.value(UploadStrings::connectionId).toString();
    QVariantList aborted = SecureDefaults::shared().value(CoreSettings::aborted);
    // Every aborted entry with the same path and connection id goes, so duplicates are removed
    // together.
    aborted.removeIf([&](const QVariant &entry) {
        const QVariantMap map = entry.toMap();
        return map.value(UploadStrings::path).toString() == path &&
               map.value(UploadStrings::connectionId).toString() == connectionId;
    });
    SecureDefaults::shared().setValue(CoreSettings::aborted, aborted);
    CoreEvents::reloadPopover();
}

void QVRecentUploadsViewController::abortUpload()
{
    // The running upload is cleared in the status first, then the abort and queue events go out in
    // that order.
    m_uploadStatus.setUploadInProgress({});
    CoreEvents::abortUpload();
    CoreEvents::uploadQueue();
}

// Hover shows the buttons; copying and the menu belong to finished rows, deleting to those with a server path.
void QVRecentUploadsViewController::setActive(bool active)
{
    m_isActive = active;
    const bool finished = kind() == Kind::Finished;
    // The connection label shows on hover only when prepareConnection found a name.
    m_connectionLabel->setVisible(active && !m_connectionLabel->text().isEmpty());
    m_menuButton->setVisible(active);
    m_cpyButton->setVisible(active && finished);
    m_trashButton->setVisible(active && finished && hasUploadedTo());
    update();
}

void QVRecentUploadsViewController::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setActive(true);
}

void QVRecentUploadsViewController::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setActive(false);
}

// Taken, so that the release comes back to the row.
void QVRecentUploadsViewController::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void QVRecentUploadsViewController::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Released outside the row, for example after dragging away, or with another button, nothing
    // happens.
    if (rect().contains(event->position().toPoint()) && event->button() == Qt::LeftButton)
        click();
}

void QVRecentUploadsViewController::contextMenuEvent(QContextMenuEvent *event)
{
    // The thumbnail ignores its own context menu events, so right-clicking it also arrives here.
    if (kind() == Kind::Finished && hasUploadedTo())
        popUpMenu(event->globalPos());
}

void QVRecentUploadsViewController::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A highlighted background on hover, and a one-pixel line at the bottom to separate rows.
    painter.fillRect(rect(), m_isActive ? QColor(0xf1, 0xf3, 0xf5) : QColor(Qt::white));
    painter.setPen(QColor(0xe6, 0xe9, 0xec));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}
