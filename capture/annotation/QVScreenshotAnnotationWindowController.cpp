/*
 * A top-level editor window for one screenshot, reused for every image through the guarded
 * openController pointer. It keeps the blur regions in m_overlays and serves as the image view's
 * data source and delegate: the view reports gestures, this class edits the list and asks the view
 * to reload. The toolbar's tools switch the view between blurring, cropping and drawing
 * annotations, each with its own row of controls. Upload renders the picture, blurs the regions on
 * a worker, writes the file and only then uploads it and closes the window.
 */
#include "capture/annotation/QVScreenshotAnnotationWindowController.h"

#include "capture/annotation/MEOverlayView.h"
#include "capture/annotation/RedactingBlur.h"
#include "core/LogText.h"
#include "platform/desktop/Alert.h"
#include "platform/base/Dispatch.h"
#include "platform/base/Log.h"
#include "platform/files/PrivateFiles.h"
#include "upload/engine/UploadEngine.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Becomes null when the window, deleted on close, goes away, so openEditor then makes a new one.
QPointer<QVScreenshotAnnotationWindowController> openController;

constexpr QSize smallestWindow(800, 640);
constexpr int screenMargin = 200;
constexpr int secondZoomDelayMs = 250;

QLabel *hint(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    return label;
}

QImage blurred(QImage image, const QList<QRectF> &regions)
{
    // The image is a copy taken by value, blurred region by region in list order. Regions are
    // rounded outward to whole pixels.
    for (const QRectF &region : regions)
        RedactingBlur::apply(image, region.toAlignedRect());
    return image;
}

// A row of controls that a tool shows while it is chosen.
QWidget *controlRow(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QWidget *widget : widgets)
        layout->addWidget(widget);
    // The stretch keeps the controls at the row's left.
    layout->addStretch(1);
    return row;
}

}

QVScreenshotAnnotationWindowController::QVScreenshotAnnotationWindowController(QWidget *parent)
    : QWidget(parent, Qt::Window), m_imageView(new MEOverlayView)
{
    setObjectName(QStringLiteral("QVScreenshotAnnotationWindow"));
    // Deleting the window on close also clears openController.
    setAttribute(Qt::WA_DeleteOnClose);
    m_imageView->setObjectName(QStringLiteral("imageView"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildToolBar());
    layout->addWidget(m_imageView, 1);

    m_imageView->setState(MEOverlayView::None);
    m_imageView->setAllowsCreatingOverlays(true);
    m_imageView->setAllowsModifyingOverlays(true);
    m_imageView->setAllowsDeletingOverlays(true);
    m_imageView->setAllowsOverlappingOverlays(true);
    m_imageView->setAllowsOverlaySelection(true);
    // With an empty selection not allowed and single selection only, the view always keeps the
    // last overlay selected.
    m_imageView->setAllowsEmptyOverlaySelection(false);
    m_imageView->setAllowsMultipleOverlaySelection(false);
    m_imageView->setOverlayFillColor(QColor::fromRgbF(0, 0, 1, 0.5));
    m_imageView->setOverlaySelectionFillColor(QColor::fromRgbF(1, 0, 0, 0.5));
    m_imageView->setOverlaySelectionBorderColor(QColor::fromRgbF(1, 0, 0));
    m_imageView->setOverlayBorderWidth(3.0);
    connect(m_imageView, &MEOverlayView::overlayClicked, this,
            [](int index) { FW_LOG_INFO(QStringLiteral("singleClick: %1").arg(index)); });
    connect(m_imageView, &MEOverlayView::overlayDoubleClicked, this,
            [](int index) { FW_LOG_INFO(QStringLiteral("doubleClick: %1").arg(index)); });
    connect(m_imageView, &MEOverlayView::overlayRightClicked, this, [this](int index) {
        FW_LOG_INFO(QStringLiteral("rightClick: %1").arg(index));
        // Selecting on a right click emits selectionDidChange, which puts the view in Delete.
        m_imageView->selectOverlayIndexes({index}, false);
    });
    connect(m_imageView, &MEOverlayView::selectionDidChange, this,
            &QVScreenshotAnnotationWindowController::overlaySelectionDidChange);
    // Each setter reloads. With the delegate set first, only the data source's reload fills the
    // cache.
    m_imageView->setOverlayDelegate(this);
    m_imageView->setOverlayDataSource(this);

    auto *upload = new QShortcut(QKeySequence(QStringLiteral("Ctrl+U")), this);
    connect(upload, &QShortcut::activated, this, &QVScreenshotAnnotationWindowController::uploadAction);
    auto *close = new QShortcut(QKeySequence(QStringLiteral("Ctrl+W")), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

QVScreenshotAnnotationWindowController::~QVScreenshotAnnotationWindowController()
{
    // The view lives on until QWidget's destructor deletes the children, so it must not call back
    // into this object once its own destructor has run.
    m_imageView->setOverlayDataSource(nullptr);
    m_imageView->setOverlayDelegate(nullptr);
}

QWidget *QVScreenshotAnnotationWindowController::buildToolBar()
{
    auto *bar = new QWidget;
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    // An exclusive group by default, so one tool button at most stays checked.
    auto *tools = new QButtonGroup(bar);
    const auto addTool = [&](const char *name, const QString &title, void (QVScreenshotAnnotationWindowController::*action)()) {
        auto *button = new QToolButton;
        button->setObjectName(QLatin1String(name));
        button->setText(title);
        button->setCheckable(true);
        tools->addButton(button);
        connect(button, &QToolButton::clicked, this, action);
        layout->addWidget(button);
    };
    addTool("blurButton", tr("Blur"), &QVScreenshotAnnotationWindowController::blurAction);
    addTool("cropButton", tr("Crop"), &QVScreenshotAnnotationWindowController::cropAction);
    addTool("circleButton", tr("Circle"), &QVScreenshotAnnotationWindowController::circleAnnotationAction);
    addTool("squareButton", tr("Rectangle"), &QVScreenshotAnnotationWindowController::squareAnnotationAction);
    addTool("textButton", tr("Text"), &QVScreenshotAnnotationWindowController::textAnnotationAction);
    addTool("arrowButton", tr("Arrow"), &QVScreenshotAnnotationWindowController::arrowAnnotationAction);
    layout->addSpacing(12);

    auto *cropSelection = new QPushButton(tr("Crop to Selection"));
    cropSelection->setObjectName(QStringLiteral("cropSelectionButton"));
    connect(cropSelection, &QPushButton::clicked, this, &QVScreenshotAnnotationWindowController::cropSelectionAction);
    m_cropControls = controlRow(
        {hint(tr("Select the area to keep, then press Return."), "cropSelectionLabel"), cropSelection});

    auto *changeFont = new QPushButton(tr("Font..."));
    changeFont->setObjectName(QStringLiteral("changeFontButton"));
    connect(changeFont, &QPushButton::clicked, this, &QVScreenshotAnnotationWindowController::changeFontAction);
    m_fontControls = controlRow({changeFont});

    m_strokeWidth = new QSpinBox;
    m_strokeWidth->setObjectName(QStringLiteral("strokeWidth"));
    m_strokeWidth->setRange(1, 30);
    // Starts from the view's current width so the two agree before any change.
    m_strokeWidth->setValue(m_imageView->strokeWidth());
    connect(m_strokeWidth, &QSpinBox::valueChanged, m_imageView, &AnnotatingImageView::setStrokeWidth);
    m_strokeControls = controlRow({hint(tr("Stroke width:"), "strokeWidthLabel"), m_strokeWidth});

    m_blurControls =
        controlRow({hint(tr("Drag over an area to blur it; click a blurred area to remove it."), "blurLabel")});

    // One place for every tool's controls, as large as the largest: choosing a tool never resizes the toolbar, so
    // the window and the picture's zoom stay as they are.
    m_toolControls = new QStackedWidget;
    m_toolControls->setObjectName(QStringLiteral("toolControls"));
    // Index 0 is an empty page, shown until a tool is chosen.
    m_toolControls->addWidget(new QWidget);
    for (QWidget *controls : {m_cropControls, m_fontControls, m_strokeControls, m_blurControls})
        m_toolControls->addWidget(controls);
    layout->addWidget(m_toolControls);
    layout->addStretch(1);
    auto *upload = new QPushButton(tr("Upload"));
    upload->setObjectName(QStringLiteral("uploadButton"));
    upload->setToolTip(tr("Upload the annotated screenshot (Ctrl+U)"));
    connect(upload, &QPushButton::clicked, this, &QVScreenshotAnnotationWindowController::uploadAction);
    layout->addWidget(upload);
    return bar;
}

void QVScreenshotAnnotationWindowController::openEditor(const QImage &image, const QString &path)
{
    // One window at a time: a second image replaces the first one's picture and regions.
    if (!openController)
        openController = new QVScreenshotAnnotationWindowController;
    openController->initWithImageRep(image, path);
}

QVScreenshotAnnotationWindowController *QVScreenshotAnnotationWindowController::openWindow()
{
    return openController.data();
}

QSize QVScreenshotAnnotationWindowController::windowSize(QSize image, QSize screen)
{
    // A length below the minimum is raised to it; for example, an image 600 high gets a window 640
    // high.
    const auto side = [](int length, int smallest, int screenLength) {
        if (length < smallest)
            return smallest;
        return length > screenLength - screenMargin ? length - screenMargin : length;
    };
    return {side(image.width(), smallestWindow.width(), screen.width()),
            side(image.height(), smallestWindow.height(), screen.height())};
}

void QVScreenshotAnnotationWindowController::initWithImageRep(const QImage &image, const QString &filename)
{
    m_filename = filename;
    setWindowTitle(QFileInfo(filename).fileName());
    // Regions are cleared before the view is cleaned, so its next reload finds none.
    m_overlays.clear();
    m_imageView->cleanup();
    m_imageView->setImage(image);
    m_imageView->reloadData();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Without a screen, the image's own size stands in for the screen's.
    resize(windowSize(image.size(), screen ? screen->geometry().size() : image.size()));
    if (screen)
        move(screen->geometry().center() - rect().center());
    show();
    zoomImageToFit();
    // A second fit after a short delay. The guarded pointer skips it if the window has closed
    // meanwhile.
    Dispatch::after(secondZoomDelayMs / 1000.0, [window = QPointer(this)] {
        if (window)
            window->zoomImageToFit();
    });
    raise();
    activateWindow();
}

MEOverlayView *QVScreenshotAnnotationWindowController::imageView() const
{
    return m_imageView;
}

QList<QRectF> QVScreenshotAnnotationWindowController::overlays() const
{
    return m_overlays;
}

QImage QVScreenshotAnnotationWindowController::imageWithBlur() const
{
    // Blurs the rendered picture with every region without changing the view.
    return blurred(m_imageView->renderedImage(), m_overlays);
}

void QVScreenshotAnnotationWindowController::showToolControls(QWidget *shown)
{
    m_toolControls->setCurrentWidget(shown);
}

void QVScreenshotAnnotationWindowController::blurAction()
{
    m_imageView->enableOverlay();
    // The overlays are shown and drags create regions; the base view's tool is turned off so it
    // does not take the drags too.
    m_imageView->setState(MEOverlayView::Create);
    m_imageView->setToolMode(AnnotatingImageView::ToolMode::None);
    m_imageView->reloadData();
    showToolControls(m_blurControls);
}

void QVScreenshotAnnotationWindowController::cropAction()
{
    // Hides the regions and leaves the state None, so they take no clicks while selecting the
    // crop.
    m_imageView->disableOverlay();
    m_imageView->setToolMode(AnnotatingImageView::ToolMode::Select);
    showToolControls(m_cropControls);
}

void QVScreenshotAnnotationWindowController::annotate(AnnotatingImageView::AnnotationType type, QWidget *controls)
{
    m_imageView->disableOverlay();
    m_imageView->setToolMode(AnnotatingImageView::ToolMode::Annotate);
    m_imageView->setAnnotationType(type);
    showToolControls(controls);
}

void QVScreenshotAnnotationWindowController::circleAnnotationAction()
{
    annotate(AnnotatingImageView::AnnotationType::Oval, m_strokeControls);
}

void QVScreenshotAnnotationWindowController::squareAnnotationAction()
{
    annotate(AnnotatingImageView::AnnotationType::Rectangle, m_strokeControls);
}

void QVScreenshotAnnotationWindowController::textAnnotationAction()
{
    annotate(AnnotatingImageView::AnnotationType::Text, m_fontControls);
}

void QVScreenshotAnnotationWindowController::arrowAnnotationAction()
{
    annotate(AnnotatingImageView::AnnotationType::Arrow, m_strokeControls);
}

void QVScreenshotAnnotationWindowController::changeFontAction()
{
    // Not modal and deleted on close. A chosen font goes straight to the view.
    auto *dialog = new QFontDialog(m_imageView->annotationFont(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QFontDialog::fontSelected, m_imageView, &AnnotatingImageView::setAnnotationFont);
    dialog->open();
}

// Blur regions move with the picture, so that what they hid stays hidden; a region cut away altogether goes.
void QVScreenshotAnnotationWindowController::cropSelectionAction()
{
    const qreal zoom = m_imageView->zoomFactor();
    const QRectF shown = m_imageView->mapFromScene(QRectF(QPointF(0, 0), m_imageView->imageSize())).boundingRect();
    const QRect viewport = m_imageView->viewport()->rect();
    // A zoom other than 1 with the picture filling the viewport's width or height means it was
    // fitted, so it is fitted again after the crop.
    const bool zoomAfterwards =
        zoom != 1.0 && (qRound(shown.width()) == viewport.width() || qRound(shown.height()) == viewport.height());
    const QRect kept = m_imageView->cropToSelection();
    // An empty result means nothing was cropped, and the regions are left as they were.
    if (kept.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Annotation Error: Failed to crop!"));
        return;
    }
    QList<QRectF> moved;
    for (const QRectF &overlay : std::as_const(m_overlays)) {
        // For example, a region at (100, 100), 50 square, with the kept area at (80, 90), becomes
        // (20, 10), 50 square.
        const QRectF inside = overlay.intersected(QRectF(kept)).translated(-kept.topLeft());
        if (!inside.isEmpty())
            moved << inside;
    }
    m_overlays = moved;
    m_imageView->reloadData();
    if (zoomAfterwards)
        zoomImageToFit();
}

// Blurring and writing a large picture takes seconds: a worker does both while the window shows that it is busy
// and takes no input.
void QVScreenshotAnnotationWindowController::uploadAction()
{
    if (m_busy)
        return;
    // Rendered on the main thread; only the blur and the writing go to the worker.
    QImage image = m_imageView->renderedImage();
    if (image.isNull()) {
        FW_LOG_ERROR(QStringLiteral("Annotation Error: saveImageToPath - no image"));
        return;
    }
    setBusy(true);
    Dispatch::global(Dispatch::Priority::High,
                     [image = std::move(image), overlays = m_overlays, filename = m_filename,
                      window = QPointer(this)]() mutable {
                         const QString error = save(blurred(std::move(image), overlays), filename);
                         Dispatch::main([window, error] {
                             if (window)
                                 window->written(error);
                         });
                     });
}

void QVScreenshotAnnotationWindowController::written(const QString &error)
{
    // Input comes back on success and on error alike.
    setBusy(false);
    // An upload of the file as it was would show what the blur regions hide.
    if (!error.isEmpty()) {
        FW_LOG_ERROR(QStringLiteral("Annotation Error: %1").arg(error));
        Alert::show({tr("Unable to save the screenshot"),
                     tr("Nothing was uploaded. The annotated screenshot could not be written to %1: %2")
                         .arg(m_filename, error)});
        return;
    }
    // On success the written file is uploaded and the window closes.
    const std::shared_ptr<UploadEngine> engine = UploadEngine::create();
    engine->setScreenshot(true);
    engine->upload(m_filename);
    close();
}

void QVScreenshotAnnotationWindowController::setBusy(bool busy)
{
    m_busy = busy;
    // Direct children only: the toolbar and the image view. Shortcuts are not widgets and stay
    // active, but uploadAction and closeEvent both refuse while busy.
    for (QWidget *part : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        part->setEnabled(!busy);
    if (busy)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

QString QVScreenshotAnnotationWindowController::save(const QImage &image, const QString &filename)
{
    const QString suffix = QFileInfo(filename).suffix().toLower();
    // The format comes from the lower-cased suffix, with "jpg" mapped to "jpeg"; for example,
    // "Shot.PNG" gives "png".
    const QByteArray format = suffix == QLatin1String("jpg") ? QByteArray("jpeg") : suffix.toLatin1();
    // An unknown suffix is reported as an error rather than written in another format.
    if (!QImageWriter::supportedImageFormats().contains(format))
        return tr("Pictures cannot be written as \"%1\".").arg(suffix);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded into memory first, so the file is only written once encoding has succeeded.
    QImageWriter writer(&buffer, format);
    if (!writer.write(image))
        return writer.errorString();
    QString error;
    // An empty string means success; written treats any text as an error.
    return PrivateFiles::write(filename, bytes, &error) ? QString() : error;
}

void QVScreenshotAnnotationWindowController::zoomImageToFit()
{
    m_imageView->zoomImageToFit();
}

void QVScreenshotAnnotationWindowController::keyPressEvent(QKeyEvent *event)
{
    // Return crops in the crop tool; in the others it is the text's or nobody's.
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (returnKey && event->modifiers() == Qt::NoModifier
        && m_imageView->toolMode() == AnnotatingImageView::ToolMode::Select) {
        cropSelectionAction();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QVScreenshotAnnotationWindowController::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Every resize refits the picture to the new viewport.
    zoomImageToFit();
}

void QVScreenshotAnnotationWindowController::closeEvent(QCloseEvent *event)
{
    // The picture is being written: the upload follows at once.
    if (m_busy) {
        event->ignore();
        return;
    }
    // Frees the regions and the view's images before the window is deleted.
    m_overlays.clear();
    m_imageView->cleanup();
    QWidget::closeEvent(event);
}

int QVScreenshotAnnotationWindowController::numberOfOverlaysInOverlayView(MEOverlayView *)
{
    return int(m_overlays.size());
}

QRectF QVScreenshotAnnotationWindowController::overlayView(MEOverlayView *, int overlayObjectAtIndex)
{
    // An index out of range gives an empty rectangle.
    return m_overlays.value(overlayObjectAtIndex);
}

void QVScreenshotAnnotationWindowController::overlayViewDidCreateOverlay(MEOverlayView *view, const QRectF &rect)
{
    FW_LOG_INFO(QStringLiteral("overlay created: %1").arg(LogText::rect(rect)));
    m_overlays << rect;
    // The reload rebuilds the layers, including the new region.
    view->reloadData();
}

void QVScreenshotAnnotationWindowController::overlayViewDidModifyOverlay(MEOverlayView *view, const QRectF &overlay,
                                                                         const QRectF &newRect)
{
    FW_LOG_INFO(QStringLiteral("overlay %1 got new rectangle %2").arg(LogText::rect(overlay), LogText::rect(newRect)));
    // Removes the first equal rectangle and appends the new one, so a modified region moves to the
    // end and takes the last index.
    m_overlays.removeOne(overlay);
    m_overlays << newRect;
    view->reloadData();
}

void QVScreenshotAnnotationWindowController::overlayViewDidDeleteOverlay(MEOverlayView *view, const QRectF &overlay)
{
    FW_LOG_INFO(QStringLiteral("overlay %1 deleted").arg(LogText::rect(overlay)));
    m_overlays.removeOne(overlay);
    view->reloadData();
}

// After a right click on a region, clicks remove regions until a tool is chosen again.
void QVScreenshotAnnotationWindowController::overlaySelectionDidChange()
{
    FW_LOG_INFO(QStringLiteral("notification: MEOverlayViewSelectionDidChangeNotification"));
    // Redrawn first so that the new selection shows, then switched to Delete, which this window
    // allows.
    m_imageView->reloadData();
    m_imageView->setState(MEOverlayView::Delete);
}
