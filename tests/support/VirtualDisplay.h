#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

#include <gtest/gtest.h>

// An X server of the test's own (Xvfb through tests/share/start-xvfb.sh), on a display number no other server
// holds; stopped with the object.
class VirtualDisplay
{
public:
    ~VirtualDisplay();

    bool start(QSize screen);
    // True in the test program that runsTestsInside started with this marker.
    static bool isInside(const char *marker);

    // ":N" once started.
    QString name() const { return m_name; }
    // Runs this test program again on the display, limited to the tests `filter` names, with `marker` set in its
    // environment so that those tests know they are inside; succeeds when all of them ran and passed.
    testing::AssertionResult runsTestsInside(const QString &filter, const char *marker, int expectedPassed,
                                             int timeoutMs) const;

private:
    QProcess m_server;
    QString m_name;
};
