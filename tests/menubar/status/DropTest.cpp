/*
 * Checks DropRoutine through both windows that take drops, the status window and the popover. Each
 * case fills a QMimeData the way a file manager, browser or text drag would, sends a drag-enter
 * and a drop with the case's modifiers, waits for the main thread, then compares what the
 * RecordingStarter recorded: uploads, shortened links, the upload queue, the omit-landing-page
 * setting and whether the connection chooser was asked. The chooser is replaced per case by a
 * function answering with the case's values. A last test destroys the routine between the drop and
 * the work it leaves to the main thread.
 */
#include "core/CoreSettings.h"
#include "core/app/QVAppDelegate.h"
#include "core/SecureDefaults.h"
#include "menubar/status/DropRoutine.h"
#include "menubar/status/PopoverWindow.h"
#include "menubar/status/QVDragDropView.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/menubar/status/TrayFixture.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace {

// One recorded upload, reduced to the fields the cases compare; the defaulted == compares all
// four.
struct Upload
{
    QString path;
    QString connectionKey = {};
    bool skipLandingPage = false;
    bool skipURLShortener = false;
    bool operator==(const Upload &other) const = default;
};

// Lets gtest print an Upload in a failure message instead of its raw bytes.
void PrintTo(const Upload &upload, std::ostream *out)
{
    *out << upload.path.toStdString() << " key=" << upload.connectionKey.toStdString() << " skipLandingPage="
         << upload.skipLandingPage << " skipURLShortener=" << upload.skipURLShortener;
}

// How the replaced connection chooser answers, and in shown whether the case expects it to be
// asked at all.
struct Chooser
{
    bool shown = false;
    QString connectionKey = {};  // empty: the user cancels
    bool landingPage = true;
    bool shortener = true;
};

// One drop and everything it must leave behind; fields left out expect nothing uploaded, nothing
// shortened and the chooser not asked.
struct DropCase
{
    const char *what;
    std::function<void(QMimeData &)> fill;  // as a file manager or browser fills the drag
    Qt::KeyboardModifiers modifiers = {};
    QList<Upload> uploads = {};
    QList<RecordingStarter::Shortened> shortened = {};
    QStringList queue;  // after the drop, starting from {"/queued/x"}
    bool omitLandingPage = false;
    Chooser chooser = {};
    bool ignoreAlt = false;
};

// Compared in place of the path of a saved web image, whose file name varies but must match
// webImageName: "web-", ten letters or digits, then ".png".
const QString webImage = QStringLiteral("web image");
const QRegularExpression webImageName(QStringLiteral("^web-[A-Za-z0-9]{10}\\.png$"));

class DropTest : public TrayFixture
{
protected:
    // Each test gets three image files, one with a space in its name, and a folder with a file
    // inside it.
    void SetUp() override
    {
        TrayFixture::SetUp();
        m_a = writeFile("a.png");
        m_b = writeFile("b b.png");
        m_c = writeFile("c.png");
        m_folder = m_files.filePath("folder");
        writeFile("folder/inside.txt");
    }

    void TearDown() override
    {
        // The chooser set in check() refers to that call's locals by reference, so it is cleared
        // before they are gone.
        delegate().setConnectionChooser({});
        TrayFixture::TearDown();
    }

    // Files as file managers drag them: file URLs, and the same again as text.
    static std::function<void(QMimeData &)> files(const QStringList &paths)
    {
        return [paths](QMimeData &data) {
            QList<QUrl> urls;
            QStringList text;
            for (const QString &path : paths) {
                urls << QUrl::fromLocalFile(path);
                text << QUrl::fromLocalFile(path).toString();
            }
            // Both the URLs and the same URLs as text are set, so a file drop must be taken by its
            // URLs and not shortened as text.
            data.setUrls(urls);
            data.setText(text.join('\n'));
        };
    }

    // A link as browsers drag it: the URL list, the URL as text, and a bit of HTML.
    static std::function<void(QMimeData &)> link(const QString &url, bool withImage = false)
    {
        return [url, withImage](QMimeData &data) {
            data.setUrls({QUrl(url)});
            data.setText(url);
            data.setHtml(QStringLiteral("<a href=\"%1\">%1</a>").arg(url));
            // A 6 by 3 image; check() finds the saved copy by its size.
            if (withImage) {
                QImage image(6, 3, QImage::Format_RGB32);
                image.fill(Qt::red);
                data.setImageData(image);
            }
        };
    }

    static std::function<void(QMimeData &)> text(const QString &text)
    {
        return [text](QMimeData &data) { data.setText(text); };
    }

    // The drop offers copy, move and link, and the window must accept it and choose copy.
    void drop(QWidget &target, const DropCase &c)
    {
        QMimeData data;
        c.fill(data);
        QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(&target, &enter);
        // Without an accepted enter the drop would not be sent, so the rest of this drop is
        // skipped.
        ASSERT_TRUE(enter.isAccepted()) << c.what;
        QDropEvent dropEvent(QPointF(2, 2), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(&target, &dropEvent);
        EXPECT_TRUE(dropEvent.isAccepted()) << c.what;
        EXPECT_EQ(dropEvent.dropAction(), Qt::CopyAction) << c.what;
        // The drop finishes its work on the main thread after the event, so the main thread is
        // flushed before anything is read.
        flushMainThread();
        flushMainThread();
    }

    // Every case starts alike on each window: nothing recorded, the queue holding only
    // "/queued/x", the landing page not omitted, and Alt ignored only when the case asks.
    void check(QWidget &target, const DropCase &c, const char *host)
    {
        m_starter.uploads.clear();
        m_starter.shortened.clear();
        setQueue({"/queued/x"});
        // Reset because a case with Alt sets it to true.
        SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, false);
        UserDefaults::standard().setObject(CoreSettings::alwaysIgnoreAltWhenDragging.key, c.ignoreAlt);
        bool chooserShown = false;
        // Answers at once with the case's connection key, landing page and shortener choices; an
        // empty key is a cancel.
        delegate().setConnectionChooser([&](const ConnectionChoice &choice) {
            chooserShown = true;
            choice(c.chooser.connectionKey, c.chooser.landingPage, c.chooser.shortener);
        });

        drop(target, c);

        const std::string what = std::string(host) + ": " + c.what;
        QList<Upload> uploads;
        // A saved web image must sit in the application support directory and have the dropped
        // image's 6 by 3 size before it is compared under the name webImage.
        for (const UploadStarter::Item &item : m_starter.uploads) {
            QString path = item.path;
            if (webImageName.match(QFileInfo(path).fileName()).hasMatch()) {
                EXPECT_EQ(QFileInfo(path).absolutePath() + "/", FileLocations::applicationSupportDirectory()) << what;
                EXPECT_EQ(QImage(path).size(), QSize(6, 3)) << what;
                path = webImage;
            }
            // A drop is never recorded as a screenshot.
            EXPECT_FALSE(item.screenshot) << what;
            uploads << Upload{.path = path,
                              .connectionKey = item.connectionKey,
                              .skipLandingPage = item.skipLandingPage,
                              .skipURLShortener = item.skipURLShortener};
        }
        EXPECT_EQ(uploads, c.uploads) << what;
        EXPECT_EQ(m_starter.shortened, c.shortened) << what;
        EXPECT_EQ(queue(), c.queue) << what;
        EXPECT_EQ(SecureDefaults::shared().value(CoreSettings::omitLandingPage), c.omitLandingPage) << what;
        EXPECT_EQ(chooserShown, c.chooser.shown) << what;
    }

    QString m_a, m_b, m_c, m_folder;
    RecordingStarter m_starter;
    // Declared after m_starter, so the starter exists before the routine that is given it; the
    // chooser is the delegate's, which check() replaces per case.
    DropRoutine m_drops{m_starter, std::bind_front(&QVAppDelegate::showConnectionChooser, &delegate())};
};


TEST_F(DropTest, EachKindOfDropTakesItsPathOnEveryWindowThatTakesDrops)
{
    const QStringList queued{"/queued/x"};
    // Worked cases: dropping a, b, c uploads a and makes the queue "/queued/x", b, c, while a, b,
    // a queues only b. The chooser's answers turn into skip flags: landingPage false and shortener
    // true give skipLandingPage true and skipURLShortener false. Alt sets the omit-landing-page
    // setting unless alwaysIgnoreAltWhenDragging is on.
    const QList<DropCase> cases = {
        {.what = "one file with its text", .fill = files({m_a}), .uploads = {{.path = m_a}}, .queue = queued},
        {.what = "several files: the first now, the rest queued",
         .fill = files({m_a, m_b, m_c}),
         .uploads = {{.path = m_a}},
         .queue = {"/queued/x", m_b, m_c}},
        {.what = "copies of the first file are not queued",
         .fill = files({m_a, m_b, m_a}),
         .uploads = {{.path = m_a}},
         .queue = {"/queued/x", m_b}},
        {.what = "a folder", .fill = files({m_folder}), .uploads = {{.path = m_folder}}, .queue = queued},
        {.what = "a web link is shortened",
         .fill = link("https://example.com/page"),
         .shortened = {{.text = "https://example.com/page", .base64 = false}},
         .queue = queued},
        {.what = "a web image is saved and uploaded",
         .fill = link("https://example.com/cat.png", true),
         .uploads = {{.path = webImage}},
         .queue = queued},
        {.what = "two web links do nothing",
         .fill = [](QMimeData &data) { data.setUrls({QUrl("https://example.com/a"), QUrl("https://example.com/b")}); },
         .queue = queued},
        {.what = "text that reads as a link is shortened as Base64",
         .fill = text("https://example.com/page"),
         .shortened = {{.text = "aHR0cHM6Ly9leGFtcGxlLmNvbS9wYWdl", .base64 = true}},
         .queue = queued},
        {.what = "a link without a path is not", .fill = text("https://example.com"), .queue = queued},
        {.what = "text with spaces is not", .fill = text("not a link at all"), .queue = queued},
        {.what = "Alt skips the landing page",
         .fill = files({m_a}),
         .modifiers = Qt::AltModifier,
         .uploads = {{.path = m_a}},
         .queue = queued,
         .omitLandingPage = true},
        {.what = "Alt ignored when set so",
         .fill = files({m_a}),
         .modifiers = Qt::AltModifier,
         .uploads = {{.path = m_a}},
         .queue = queued,
         .ignoreAlt = true},
        {.what = "Ctrl asks for the connection",
         .fill = files({m_a, m_b}),
         .modifiers = Qt::ControlModifier,
         .uploads = {{.path = m_a, .connectionKey = "key-2", .skipLandingPage = true, .skipURLShortener = false}},
         .queue = {"/queued/x", m_b},
         .chooser = {.shown = true, .connectionKey = "key-2", .landingPage = false, .shortener = true}},
        {.what = "Ctrl and the chooser cancelled",
         .fill = files({m_a}),
         .modifiers = Qt::ControlModifier,
         .queue = queued,
         .chooser = {.shown = true}},
        {.what = "Ctrl and Alt",
         .fill = files({m_a}),
         .modifiers = Qt::ControlModifier | Qt::AltModifier,
         .uploads = {{.path = m_a, .connectionKey = "key-3", .skipLandingPage = false, .skipURLShortener = true}},
         .queue = queued,
         .omitLandingPage = true,
         .chooser = {.shown = true, .connectionKey = "key-3", .landingPage = true, .shortener = false}},
    };
    QMenu menu;
    QVDragDropView statusWindow(m_drops, &menu);
    PopoverWindow popover(new QLabel("popover"), m_drops);
    // Each case runs on both windows in turn; check() puts the state back before each.
    for (const DropCase &c : cases) {
        check(statusWindow, c, "status window");
        check(popover, c, "popover");
    }
}

// drop() is called on the routine itself, which accepts the event at once and leaves the rest for
// the main thread.
TEST_F(DropTest, ADropWhoseRoutineIsGoneBeforeItsLaterHalfDoesNothing)
{
    QMimeData data;
    files({m_a})(data);
    auto drops =
        std::make_unique<DropRoutine>(m_starter, std::bind_front(&QVAppDelegate::showConnectionChooser, &delegate()));
    QDropEvent dropEvent(QPointF(2, 2), Qt::CopyAction, &data, Qt::LeftButton, {});
    drops->drop(&dropEvent);
    EXPECT_TRUE(dropEvent.isAccepted());
    // The routine is destroyed before the main thread runs that rest, which must then upload
    // nothing.
    drops.reset();
    flushMainThread();
    flushMainThread();
    EXPECT_TRUE(m_starter.uploads.isEmpty());
}

}  // namespace
