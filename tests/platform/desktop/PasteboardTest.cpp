/*
 * Tests Pasteboard. save snapshots every format on the clipboard as a shared QMimeData, and
 * restore puts that snapshot back and can be called again with it. The clipboard is filled with
 * text, HTML, a URI list, PNG bytes and a custom binary format, and each must come back byte for
 * byte. When a worker calls setString twice, the last string is what string reads back on that
 * worker and what the clipboard holds.
 */
#include "platform/desktop/Pasteboard.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QList<std::pair<QString, QByteArray>> clipboardFormats()
{
    return {
        {"text/plain", "https://example.invalid/a.png"},
        {"text/html", "<a href=\"https://example.invalid/a.png\">a.png</a>"},
        {"text/uri-list", "file:///home/user/a.png\r\n"},
        {"image/png", pngBytes()},
        {"application/x-custom-test", QByteArray("\x00\x01\x02", 3)},
    };
}

void putOnClipboard()
{
    // setMimeData gives the clipboard ownership of the QMimeData, so it is not deleted here.
    auto *mime = new QMimeData;
    for (const auto &[format, data] : clipboardFormats())
        mime->setData(format, data);
    QGuiApplication::clipboard()->setMimeData(mime);
}

}

TEST(Pasteboard, RestoreBringsBackEveryFormatAndCanBeRepeated)
{
    putOnClipboard();
    const std::shared_ptr<QMimeData> saved = Pasteboard::save();
    // Two rounds, because the first restore must leave the snapshot intact for the second.
    for (int round = 0; round < 2; ++round) {
        QGuiApplication::clipboard()->setText("screenshot link");
        Pasteboard::restore(saved);
        const QMimeData *restored = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(restored, nullptr);
        for (const auto &[format, data] : clipboardFormats())
            EXPECT_EQ(restored->data(format), data) << format.toStdString() << " round " << round;
    }
}

TEST(Pasteboard, WritesFromAWorkerLandOnTheMainThreadInOrder)
{
    std::atomic<bool> done = false;
    QString readOnWorker;
    std::thread worker([&] {
        Pasteboard::setString("first");
        Pasteboard::setString("https://example.invalid/b");
        readOnWorker = Pasteboard::string();
        done = true;
    });
    // qWaitFor keeps processing main-thread events while the worker writes and reads.
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_EQ(readOnWorker, "https://example.invalid/b");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://example.invalid/b");
}
