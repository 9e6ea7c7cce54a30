#pragma once

#include <QString>

// The user notification "Success" of an upload session: a file uploaded on its own tells of itself, the files of a
// queue are told together once the queue is through, so that files handed over by the thousand do not bring a
// notification each. Fed on the main thread by the status-item controller, which stores each upload and pops the queue.
class SuccessNotice
{
public:
    void uploaded(const QString &originalFilename);
    // Tells the files uploaded since the last session ended, if any, and starts counting anew.
    void sessionEnded();

private:
    int m_count = 0;
    QString m_lastName;
};
