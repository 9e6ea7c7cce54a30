/*
 * Tests what the application controller does on the uploadQueue and uploadClipboard notifications,
 * what the services provider does with text handed to it, and one upload through the real engine.
 * Controller and services tests hand their uploads to a RecordingStarter, which keeps each item
 * instead of sending it, so they check the item's path, connection key and screenshot flag, the
 * queue left behind and the alerts delivered. Clipboard contents are written to "pb-" files in the
 * application-support folder. EngineUploadTest instead registers a FakeTransport as the active
 * connection and waits for uploadEnd.
 */
#include "core/CoreSettings.h"
#include "core/CoreStrings.h"
#include "core/app/QVAppController.h"
#include "core/app/QVAppDelegate.h"
#include "core/history/HistoryStore.h"
#include "core/app/QVServicesProvider.h"
#include "core/SecureDefaults.h"
#include "menubar/status/EngineUploadStarter.h"
#include "platform/files/FileLocations.h"
#include "platform/plist/UserDefaults.h"
#include "tests/support/FullDisk.h"
#include "tests/support/upload/FakeTransport.h"
#include "tests/menubar/status/TrayFixture.h"
#include "upload/contract/ConnectorRegistry.h"
#include "upload/UploadSettings.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <functional>

namespace {

// An 8 x 4 image encoded in the given format, so that converted uploads can be checked for the
// same size.
QByteArray imageBytes(const char *format)
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

class ClipboardAndQueueTest : public TrayFixture
{
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        // The icon factory returns nullptr, so no real tray icons are built.
        m_controller.awakeFromNib([](const QIcon &, const QIcon &) { return nullptr; });
    }

    // Members are built in declaration order, so the folder must come before the store that lives
    // in it, and both the store and the starter before the controller that takes them.
    QTemporaryDir m_storeFolder;
    HistoryStore m_history{m_storeFolder.filePath("History.sqlite")};
    RecordingStarter m_uploads;
    QVAppController m_controller{m_history, m_uploads};
};

// A pasteboard file name: "pb-", ten letters or digits and a .png or .txt extension.
const QRegularExpression pasteboardFile(QStringLiteral("^pb-[A-Za-z0-9]{10}\\.(png|txt)$"));

// Uploads through the real engine and the real application-support folder, to a transport that sends nothing.
class EngineUploadTest : public TrayFixture
{
protected:
    void SetUp() override
    {
        TrayFixture::SetUp();
        // One shared transport is made once and reused by every test; its outcome is reset to
        // Succeed in each SetUp so no earlier test's outcome carries over.
        static const std::shared_ptr<FakeTransport> fake = std::make_shared<FakeTransport>();
        m_transport = fake.get();
        m_transport->reset(FakeTransport::Outcome::Succeed);
        ConnectorRegistry::shared().setTransport(QStringLiteral("fake"), fake);
        const QString key = QStringLiteral("fake-key");
        ConnectionStore &store = delegate().connectionStore();
        store.saveConnections({{key, QVariantMap{{CoreStrings::key, key}, {CoreStrings::name, "Test"},
                                                 {CoreStrings::uploadMethod, "fake"}}}});
        store.setActiveConnection(key);
        // Turns off randomized file names.
        SecureDefaults::shared().setValue(UploadSettings::randomizeFilenames, 0);
        // Empties the application-support folder, so the engine test can expect it empty once the
        // sent file is removed.
        QDir(FileLocations::applicationSupportDirectory()).removeRecursively();
    }

    static QStringList applicationSupportEntries()
    {
        return QDir(FileLocations::applicationSupportDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    EngineUploadStarter m_engine;
    FakeTransport *m_transport = nullptr;
};


// Uploading /a from /a, /b, /a removes every copy of /a and leaves /b. With no session key the
// item carries an empty key, and an empty queue uploads nothing and ends the session.
TEST_F(ClipboardAndQueueTest, QueueStartsItsOldestPathWithTheSessionsConnectionOrEndsTheSession)
{
    struct Case {
        const char *what;
        QStringList queue;
        QString sessionKey;
        QStringList uploaded;
        QStringList left;
    };
    const QList<Case> cases = {
        {"copies of the first go with it", {"/a", "/b", "/a"}, "key-1", {"/a"}, {"/b"}},
        {"no session connection", {"/c"}, "", {"/c"}, {}},
        {"empty queue ends the session", {}, "key-1", {}, {}},
    };
    for (const Case &c : cases) {
        m_uploads.uploads.clear();
        setQueue(c.queue);
        UserDefaults::standard().setObject(CoreSettings::connectionKeyForCurrentUploadSession.key,
                                           c.sessionKey.isEmpty() ? QVariant() : QVariant(c.sessionKey));
        // Set before every case, so that its reset shows when the session has ended.
        SecureDefaults::shared().setValue(CoreSettings::omitLandingPage, true);

        NotificationCenter::defaultCenter().post(CoreStrings::uploadQueue);

        QStringList uploaded;
        for (const UploadStarter::Item &item : m_uploads.uploads) {
            uploaded << item.path;
            EXPECT_EQ(item.connectionKey, c.sessionKey) << c.what;
        }
        EXPECT_EQ(uploaded, c.uploaded) << c.what;
        EXPECT_EQ(queue(), c.left) << c.what;
        const bool sessionEnded = c.queue.isEmpty();
        EXPECT_EQ(SecureDefaults::shared().value(CoreSettings::omitLandingPage), !sessionEnded) << c.what;
        // The session key stays set only when the queue was not empty and a key was given.
        EXPECT_EQ(UserDefaults::standard().object(CoreSettings::connectionKeyForCurrentUploadSession.key).isValid(),
                  !sessionEnded && !c.sessionKey.isEmpty())
            << c.what;
    }
}

// The cases give the order in which kinds win: local files first, then images, then rich text,
// then plain text. A web link counts as text, and every image format is saved as PNG.
TEST_F(ClipboardAndQueueTest, ClipboardUploadTakesTheFirstKindFound)
{
    const QString a = writeFile("a.txt"), b = writeFile("b.txt"), c = writeFile("c.txt");
    struct Case {
        const char *what;
        std::function<void(QMimeData &)> fill;
        QStringList queued;
        // A value starting with '/' is a local path; anything else is an extension.
        QString uploadedFile;     // the path, or the extension of a "pb-" file
        QByteArray fileContents;  // of the "pb-" file
        bool screenshot;
    };
    const QList<Case> cases = {
        {"three files: first uploaded, others queued",
         [&](QMimeData &data) {
             // Only the first file is uploaded; the other two go into the queue.
             data.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl::fromLocalFile(c)});
         },
         {b, c}, a, {}, false},
        {"web links are no files", [](QMimeData &data) { data.setUrls({QUrl("https://example.com/x")}); }, {}, "txt",
         "https://example.com/x", true},
        {"PNG wins over text",
         [](QMimeData &data) {
             data.setData("image/png", imageBytes("PNG"));
             data.setText("also text");
         },
         {}, "png", {}, true},
        {"TIFF becomes PNG", [](QMimeData &data) { data.setData("image/tiff", imageBytes("TIFF")); }, {}, "png", {}, true},
        {"so does any other image format", [](QMimeData &data) { data.setData("image/bmp", imageBytes("BMP")); }, {},
         "png", {}, true},
        {"rich text loses its formatting",
         [](QMimeData &data) {
             // The RTF wins over the plain text set beside it, and only its words remain: "Hello
             // World".
             data.setData("text/rtf", "{\\rtf1\\ansi{\\fonttbl\\f0 Helvetica;}\\f0 Hello {\\b World}}");
             data.setText("ignored");
         },
         {}, "txt", "Hello World", true},
        {"plain text", [](QMimeData &data) { data.setText("Grüße"); }, {}, "txt", "Grüße", true},
    };
    for (const Case &c : cases) {
        m_uploads.uploads.clear();
        setQueue({});
        auto *data = new QMimeData;
        c.fill(*data);
        QGuiApplication::clipboard()->setMimeData(data);

        NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);

        ASSERT_EQ(m_uploads.uploads.size(), 1) << c.what;
        const UploadStarter::Item item = m_uploads.uploads.first();
        EXPECT_EQ(item.screenshot, c.screenshot) << c.what;
        EXPECT_EQ(queue(), c.queued) << c.what;
        // A local file is uploaded in place, so there is no pasteboard file to check.
        if (c.uploadedFile.startsWith('/')) {
            EXPECT_EQ(item.path, c.uploadedFile) << c.what;
            continue;
        }
        const QFileInfo file(item.path);
        // applicationSupportDirectory ends in a slash, hence the slash added to absolutePath.
        EXPECT_EQ(file.absolutePath() + "/", FileLocations::applicationSupportDirectory()) << c.what;
        EXPECT_TRUE(pasteboardFile.match(file.fileName()).hasMatch()) << c.what << " " << file.fileName().toStdString();
        EXPECT_EQ(file.suffix(), c.uploadedFile) << c.what;
        if (c.uploadedFile == "png") {
            // Checks the PNG signature and that the 8 x 4 size survived the conversion.
            EXPECT_TRUE(contents(item.path).startsWith("\x89PNG")) << c.what;
            EXPECT_EQ(QImage(item.path).size(), QSize(8, 4)) << c.what;
        } else {
            EXPECT_EQ(contents(item.path), c.fileContents) << c.what;
        }
    }
}

TEST_F(ClipboardAndQueueTest, EmptyClipboardTellsTheUserAndUploadsNothing)
{
    QGuiApplication::clipboard()->clear();
    NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);
    EXPECT_TRUE(m_uploads.uploads.isEmpty());
    ASSERT_EQ(delivered().size(), 1);
    EXPECT_EQ(delivered().first().title, "Error");
    EXPECT_EQ(delivered().first().text, "Your pasteboard does not contain any image or text data - not uploading anything.");
}

TEST_F(ClipboardAndQueueTest, UnreadableImageTellsTheUserAndUploadsNothing)
{
    for (const char *type : {"image/bmp", "image/tiff"}) {
        m_uploads.uploads.clear();
        // Restarting the recording clears the notifications of the previous type, so each type
        // must deliver exactly one.
        stopRecording();
        startRecording();
        auto *data = new QMimeData;
        data->setData(type, "plain text, no picture");
        QGuiApplication::clipboard()->setMimeData(data);

        NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);

        EXPECT_TRUE(m_uploads.uploads.isEmpty()) << type;
        ASSERT_EQ(delivered().size(), 1) << type;
        EXPECT_EQ(delivered().first().title, "Error") << type;
        EXPECT_EQ(delivered().first().text, "The image in your pasteboard could not be read - not uploading anything.")
            << type;
    }
}

// A clipboard cut short by a full disk is no upload of the clipboard: nothing is uploaded, and the user hears why.
TEST_F(ClipboardAndQueueTest, AFullDiskTellsTheUserAndUploadsNothing)
{
    // Three routes that write clipboard text or an image to a file: an image, text from the
    // clipboard and text from the services provider.
    QVServicesProvider services(m_uploads);
    const struct Case
    {
        const char *what;
        std::function<void()> upload;
    } cases[] = {
        {"image", [] {
             auto *data = new QMimeData;
             data->setData("image/png", imageBytes("PNG"));
             QGuiApplication::clipboard()->setMimeData(data);
             NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);
         }},
        {"text", [] {
             QGuiApplication::clipboard()->setText(QString(4096, QLatin1Char('t')));
             NotificationCenter::defaultCenter().post(CoreStrings::uploadClipboard);
         }},
        {"text from another program", [&services] { services.uploadTextFromServicesMenu(QString(4096, 's')); }},
    };
    const QDir folder(FileLocations::applicationSupportDirectory());
    for (const Case &c : cases) {
        stopRecording();
        startRecording();
        // Hidden files are listed as well, so no leftover escapes the comparison.
        const QStringList before = folder.entryList(QDir::Files | QDir::Hidden);
        {
            // The full disk lasts only for this scope and is lifted before the checks.
            const FullDisk disk(8);
            c.upload();
        }
        EXPECT_TRUE(m_uploads.uploads.isEmpty()) << c.what;
        ASSERT_EQ(delivered().size(), 1) << c.what;
        EXPECT_TRUE(delivered().first().text.startsWith("Your clipboard could not be saved for the upload"))
            << delivered().first().text.toStdString();
        // The same listing as before shows the partly written file was deleted.
        EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden), before) << c.what << ": the cut file is removed";
    }
}

TEST_F(ClipboardAndQueueTest, TextFromOtherProgramsIsUploadedAsATextFile)
{
    QVServicesProvider services(m_uploads);
    // Empty text uploads nothing.
    services.uploadTextFromServicesMenu({});
    EXPECT_TRUE(m_uploads.uploads.isEmpty());

    services.uploadTextFromServicesMenu("selected text");
    ASSERT_EQ(m_uploads.uploads.size(), 1);
    const UploadStarter::Item item = m_uploads.uploads.first();
    EXPECT_FALSE(item.screenshot);
    // Text from another program carries no connection key and is not marked as a screenshot.
    EXPECT_TRUE(item.connectionKey.isEmpty());
    EXPECT_TRUE(pasteboardFile.match(QFileInfo(item.path).fileName()).hasMatch());
    EXPECT_EQ(contents(item.path), "selected text");
}

TEST_F(EngineUploadTest, TextHandedOverOnTheCommandLineIsSentAndItsFileRemoved)
{
    QVServicesProvider services(m_engine);
    services.uploadTextFromServicesMenu(QString::fromUtf8("Grüße from standard input"));

    // Fails with the first alert's text, if any, to show why the upload never ended.
    ASSERT_TRUE(waitFor([this] { return !posted(CoreStrings::uploadEnd).isEmpty(); }))
        << alerts().value(0).message.toStdString() << " " << alerts().value(0).informativeText.toStdString();
    // The pasteboard file is deleted from the folder once it has been sent.
    EXPECT_TRUE(waitFor([] { return applicationSupportEntries().isEmpty(); }))
        << applicationSupportEntries().join(", ").toStdString();
    // Runs what is still queued for the main thread before checking that no alert was shown.
    flushMainThread();
    EXPECT_TRUE(alerts().isEmpty());
    // The transport received the text as UTF-8 bytes.
    EXPECT_EQ(m_transport->sentBytes(), QString::fromUtf8("Grüße from standard input").toUtf8());
    const QString sentName = posted(CoreStrings::uploadEnd).first().userInfo.value("originalFilename").toString();
    EXPECT_TRUE(pasteboardFile.match(sentName).hasMatch()) << sentName.toStdString();
    // The uploading flag is back to false at the end.
    EXPECT_FALSE(UserDefaults::standard().boolValue(CoreSettings::isUploading.key));
}

}  // namespace
