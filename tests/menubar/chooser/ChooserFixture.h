#pragma once

#include "core/app/QVAppDelegate.h"
#include "core/app/UploadStarter.h"
#include "menubar/chooser/ConnectionChooser.h"
#include "menubar/status/DropRoutine.h"

#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include <optional>

// Keeps what the drop routine hands on.
class UploadRecorder : public UploadStarter
{
public:
    void upload(const Item &item) override { uploads << item; }
    void shorten(const QString &, bool) override {}
    QString randomName(int) override { return QStringLiteral("random"); }

    QList<Item> uploads;
};

// What the chooser called back with.
struct Choice
{
    QString connectionKey;
    bool landingPage = false;
    bool shortener = false;
    bool operator==(const Choice &other) const = default;
};
void PrintTo(const Choice &choice, std::ostream *out);

// A chooser on a delegate whose store holds `count` connections "key-1" ... (oldest first), with the encrypted
// "landingPage" YES and "shortener" NO.
class ChooserFixture : public testing::Test
{
protected:
    void SetUp() override;
    void saveConnections(int count);
    // Opens the chooser; its answer lands in m_choices.
    void open();
    void type(const QString &keys);
    QWidget *tile(int number) const;

    QVAppDelegate m_delegate;
    UploadRecorder m_uploads;
    DropRoutine m_drops{m_uploads, std::bind_front(&QVAppDelegate::showConnectionChooser, &m_delegate)};
    ConnectionChooser m_chooser{m_delegate.connectionStore(), m_drops};
    QList<Choice> m_choices;
};
