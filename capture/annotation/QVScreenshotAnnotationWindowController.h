#pragma once

#include "capture/annotation/AnnotatingImageView.h"
#include "capture/annotation/MEOverlayViewDataSource.h"
#include "capture/annotation/MEOverlayViewDelegate.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

class MEOverlayView;
class QSpinBox;
class QStackedWidget;

// The built-in annotation editor: one screenshot with blur, crop, circle, rectangle, arrow and text tools. Ctrl-U
// writes the marked-up picture over the screenshot file and uploads it as a screenshot; Ctrl-W closes.
class QVScreenshotAnnotationWindowController : public QWidget,
                                               private MEOverlayViewDataSource,
                                               private MEOverlayViewDelegate
{
    Q_OBJECT
public:
    explicit QVScreenshotAnnotationWindowController(QWidget *parent = nullptr);
    ~QVScreenshotAnnotationWindowController() override;

    // Shows the screenshot in the one editor window, made when none is open and gone when it closes.
    static void openEditor(const QImage &image, const QString &path);
    static QVScreenshotAnnotationWindowController *openWindow();
    // At least 800 x 640, at most the screen less 200 in each direction, else the picture's size.
    static QSize windowSize(QSize image, QSize screen);

    // Loads a screenshot, also into a window that shows another one.
    void initWithImageRep(const QImage &image, const QString &filename);

    MEOverlayView *imageView() const;
    QList<QRectF> overlays() const;
    // The picture as it will be uploaded: the annotations drawn in and every blur region applied.
    QImage imageWithBlur() const;

    void blurAction();
    void cropAction();
    void circleAnnotationAction();
    void squareAnnotationAction();
    void textAnnotationAction();
    void arrowAnnotationAction();
    void changeFontAction();
    void cropSelectionAction();
    void uploadAction();
    void zoomImageToFit();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int numberOfOverlaysInOverlayView(MEOverlayView *view) override;
    QRectF overlayView(MEOverlayView *view, int overlayObjectAtIndex) override;
    void overlayViewDidCreateOverlay(MEOverlayView *view, const QRectF &rect) override;
    void overlayViewDidModifyOverlay(MEOverlayView *view, const QRectF &overlay, const QRectF &newRect) override;
    void overlayViewDidDeleteOverlay(MEOverlayView *view, const QRectF &overlay) override;
    void overlaySelectionDidChange();

    QWidget *buildToolBar();
    void showToolControls(QWidget *shown);
    void annotate(AnnotatingImageView::AnnotationType type, QWidget *controls);
    // Writes the picture over the file in the format its extension names; the error, empty on success. Any thread.
    static QString save(const QImage &image, const QString &filename);
    // The marked-up picture is in the file (error empty) or could not be written: upload and close, or say why.
    void written(const QString &error);
    void setBusy(bool busy);

    QString m_filename;
    QList<QRectF> m_overlays;
    MEOverlayView *m_imageView = nullptr;
    QWidget *m_cropControls = nullptr;
    QWidget *m_fontControls = nullptr;
    QWidget *m_strokeControls = nullptr;
    QWidget *m_blurControls = nullptr;
    QSpinBox *m_strokeWidth = nullptr;
    QStackedWidget *m_toolControls = nullptr;
    bool m_busy = false;
};
