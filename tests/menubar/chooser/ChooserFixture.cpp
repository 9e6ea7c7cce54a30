/*
 * Sets up and drives the connection chooser for the chooser and drop zone tests. SetUp resets the
 * encrypted switches to landing page on and shortener off, removes the stored queue, routes the
 * delegate's chooser requests to m_chooser and saves two connections. saveConnections writes
 * "key-N" records named "Server N" whose creation times grow with N. open() shows the chooser and
 * records every answer in m_choices, type() sends keys to the open chooser window, and tile()
 * finds a tile by its number label.
 */
#include "core/CoreSettings.h"
#include "tests/menubar/chooser/ChooserFixture.h"

#include "core/CoreStrings.h"
#include "core/SecureDefaults.h"
#include "menubar/chooser/QVConnectionView.h"
#include "platform/plist/UserDefaults.h"
#include "upload/UploadSettings.h"

#include <QDateTime>
#include <QTest>

// Lets gtest print a Choice as (key, landingPage, shortener) in failure messages.
void PrintTo(const Choice &choice, std::ostream *out)
{
    *out << "(" << choice.connectionKey.toStdString() << ", " << choice.landingPage << ", " << choice.shortener
         << ")";
}

void ChooserFixture::SetUp()
{
    SecureDefaults &settings = SecureDefaults::shared();
    settings.setSecret(SecureDefaults::defaultSecret());
    settings.setValue(UploadSettings::landingPage, true);
    settings.setValue(UploadSettings::shortener, false);
    // Removes any stored queue, so no test inherits one from an earlier test.
    UserDefaults::standard().remove(CoreSettings::queue.key);
    // Requests that reach the delegate, such as those from DropRoutine, open this fixture's
    // chooser.
    m_delegate.setConnectionChooser(
        [this](ConnectionChoice choice) { m_chooser.showConnectionChooser(std::move(choice)); });
    saveConnections(2);
}

void ChooserFixture::saveConnections(int count)
{
    QVariantMap connections;
    // Connection N is created N days after this base time, so key-1 is the oldest.
    const QDateTime first = QDateTime::fromString(QStringLiteral("2026-01-01T10:00:00"), Qt::ISODate);
    // From ten on the keys sort unlike their dates ("key-10" before "key-2"): the order comes from "created".
    for (int number = 1; number <= count; ++number) {
        const QString key = QStringLiteral("key-%1").arg(number);
        connections.insert(key, QVariantMap{{CoreStrings::key, key},
                                       {CoreStrings::name, QStringLiteral("Server %1").arg(number)},
                                       {CoreStrings::created, first.addDays(number)}});
    }
    // Saved through the same store that m_chooser was constructed with.
    m_delegate.connectionStore().saveConnections(connections);
}

void ChooserFixture::open()
{
    // Each answer is appended, and a cancel arrives as an empty key with both flags false.
    m_chooser.showConnectionChooser([this](const QString &key, bool landingPage, bool shortener) {
        m_choices << Choice{key, landingPage, shortener};
    });
}

void ChooserFixture::type(const QString &keys)
{
    for (const QChar key : keys) {
        // An ASSERT inside a void helper returns only from type(): the rest of the keys are
        // dropped, and the calling test goes on.
        ASSERT_TRUE(m_chooser.window()) << "typed " << QString(key).toStdString() << " with no chooser open";
        // Escape is sent as the key itself; every other character is sent by its Latin-1 code, for
        // example 'L' as the L key.
        if (key == QLatin1Char('\x1b'))
            QTest::keyClick(m_chooser.window(), Qt::Key_Escape);
        else
            QTest::keyClick(m_chooser.window(), key.toLatin1());
    }
}

QWidget *ChooserFixture::tile(int number) const
{
    // tile(2) is the tile whose number child reads "2", whatever its place in the child list; null
    // when no tile has that number.
    const QList<QVConnectionView *> tiles = m_chooser.window()->findChildren<QVConnectionView *>();
    for (QVConnectionView *tile : tiles) {
        if (tile->findChild<QWidget *>(QStringLiteral("connectionNumber"))->property("text").toString() ==
            QString::number(number))
            return tile;
    }
    return nullptr;
}
