#include "platform/files/PrivateFiles.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

TEST(PrivateFilesTest, writesAFileWholeForItsUserAlone)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("secret.bin");
    for (const QByteArray &contents : {QByteArray("first"), QByteArray("again, replaced")}) {
        QString error;
        ASSERT_TRUE(PrivateFiles::write(path, contents, &error)) << error.toStdString();
        EXPECT_EQ(contentsOf(path), contents);
        EXPECT_EQ(TestFiles::mode(path), 0600u);
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"secret.bin"})
        << "no temporary file is left behind";
}

TEST(PrivateFilesTest, aWriteThatFailsSaysWhyAndMakesNothing)
{
    QTemporaryDir folder;
    QString error;
    EXPECT_FALSE(PrivateFiles::write(folder.filePath("missing/secret.bin"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}
