#pragma once

#include <QString>

// The login helper's one piece of work: start Ferrywing for this user unless it already runs.
class QVAppDelegate
{
public:
    // The program started when Ferrywing does not run: "ferrywing" next to the helper itself.
    explicit QVAppDelegate(const QString &program);

    void applicationDidFinishLaunching();

private:
    QString m_program;
};
