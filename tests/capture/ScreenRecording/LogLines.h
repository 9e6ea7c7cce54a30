#pragma once

#include <QString>

// The program's log, written to a folder of the test's own.
class LogLines
{
public:
    static void setUp();
    // Waits up to two seconds for a line containing text (information lines reach the file within a second).
    static bool contain(const QString &text);
};
