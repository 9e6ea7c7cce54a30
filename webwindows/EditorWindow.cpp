/*
 * Shows an HTML preview for a client, optionally beside a source editor, and reports edits, saves
 * and closing through signals. A LocalFileGuard on the preview page allows local files only from
 * the base folder and, in offline mode, blocks remote requests as well. With a text option the
 * window splits into editor and preview; without one, the preview fills the window. Pages up to 1
 * MiB of UTF-8 are loaded through setHtml, and larger ones are written to a temporary folder that
 * the guard is then told to allow. Closing emits closedWithoutSaving unless save ran first.
 */
#include "webwindows/EditorWindow.h"

#include "platform/process/WebWindowsProtocol.h"
#include "webwindows/HtmlEditor.h"
#include "webwindows/LocalFileGuard.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>

namespace Protocol = WebWindowsProtocol;

namespace {

// QWebEnginePage::setHtml passes the page as a data URL, which cannot exceed 2 MB; larger pages go through a file.
constexpr qsizetype largestInlinePage = 1024 * 1024;

}

EditorWindow::EditorWindow(const QJsonObject &options)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(options.value(Protocol::title).toString());
    m_preview = new QWebEngineView;
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAcceptDrops(false);
    m_baseUrl = QUrl(options.value(Protocol::baseUrl).toString());
    // Pages show local images from their base folder, but nothing else of the user's files.
    m_fileGuard = new LocalFileGuard(this);
    m_fileGuard->allow(m_baseUrl.toLocalFile());
    m_preview->page()->setUrlRequestInterceptor(m_fileGuard);
    if (options.value(Protocol::offline).toBool()) {
        m_preview->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        m_fileGuard->blockRemote();
    }
    connect(m_preview, &QWebEngineView::loadFinished, this, &EditorWindow::previewLoaded);

    auto *layout = new QVBoxLayout(this);
    if (options.contains(Protocol::text)) {
        auto *splitter = new QSplitter(Qt::Horizontal);
        splitter->addWidget(buildEditorSide(options));
        splitter->addWidget(m_preview);
        splitter->setSizes({550, 550});
        layout->addWidget(splitter);
        // m_editor is created only in buildEditorSide, so it is set only on this branch.
        m_editor->setFocus();
        resize(1100, 640);
    } else {
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_preview);
        resize(800, 600);
    }
    // transientFor arrives as a JSON number and is read as an unsigned native window id; when it
    // is absent the id is 0 and ignored.
    stayAbove(options.value(Protocol::transientFor).toVariant().toULongLong());
    showPreview(options.value(Protocol::html).toString());
}

EditorWindow::~EditorWindow() = default;

QWidget *EditorWindow::buildEditorSide(const QJsonObject &options)
{
    auto *side = new QWidget;
    auto *layout = new QVBoxLayout(side);
    layout->setContentsMargins(0, 0, 0, 0);
    m_editor = new HtmlEditor;
    m_editor->setText(options.value(Protocol::text).toString());
    // Each change emits edited with the whole current text.
    connect(m_editor, &QsciScintilla::textChanged, this, [this] { emit edited(m_editor->text()); });
    layout->addWidget(m_editor);

    auto *note = new QLabel(options.value(Protocol::note).toString());
    note->setObjectName(QStringLiteral("note"));
    note->setVisible(!note->text().isEmpty());
    layout->addWidget(note);

    // Titles are shown as given: "&" is no mnemonic.
    const auto title = [&options](const QString &field, const QString &fallback) {
        // "Save & Close" becomes "Save && Close", which the button shows with a single ampersand.
        return options.value(field).toString(fallback).replace(QLatin1Char('&'), QStringLiteral("&&"));
    };
    auto *buttons = new QDialogButtonBox;
    QPushButton *cancel =
        buttons->addButton(title(Protocol::cancelTitle, QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *save =
        buttons->addButton(title(Protocol::saveTitle, QStringLiteral("Save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(save, &QPushButton::clicked, this, &EditorWindow::save);
    layout->addWidget(buttons);
    return side;
}

// Keeps the window above the client's own window, as a sheet stays with its window. Only X11 gives foreign ids.
void EditorWindow::stayAbove(qulonglong nativeId)
{
    if (nativeId == 0 || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    // winId() forces a native window, so windowHandle() below is not null.
    winId();
    if (QWindow *parent = QWindow::fromWinId(static_cast<WId>(nativeId))) {
        windowHandle()->setTransientParent(parent);
        // The QWindow made by fromWinId is deleted once this window is destroyed.
        connect(this, &QObject::destroyed, parent, &QObject::deleteLater);
    }
}

void EditorWindow::showPreview(const QString &html)
{
    const QByteArray bytes = html.toUtf8();
    // Counts UTF-8 bytes, not characters: 600000 copies of "é" make 1.2 million bytes and take the
    // file path.
    if (bytes.size() <= largestInlinePage) {
        m_preview->setHtml(html, m_baseUrl);
        return;
    }
    if (!m_largePages) {
        // Created at first need and reused afterwards; each large page overwrites the same
        // preview.html.
        m_largePages = std::make_unique<QTemporaryDir>();
        m_fileGuard->allow(m_largePages->path());
    }
    const QString path = m_largePages->filePath(QStringLiteral("preview.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        // If the file cannot be fully written, a short notice is shown instead of the page.
        m_preview->setHtml(QStringLiteral("<p>The page is too large to show here.</p>"));
        return;
    }
    file.close();
    m_preview->load(QUrl::fromLocalFile(path));
}

QWebEngineView *EditorWindow::preview() const
{
    return m_preview;
}

HtmlEditor *EditorWindow::editor() const
{
    return m_editor;
}

void EditorWindow::save()
{
    // Set before close() so that closeEvent does not report closing without saving.
    m_saved = true;
    emit saved(m_editor->text());
    close();
}

void EditorWindow::closeEvent(QCloseEvent *event)
{
    if (!m_saved)
        emit closedWithoutSaving();
    // The close is always accepted; unsaved edits bring up no prompt.
    event->accept();
}
