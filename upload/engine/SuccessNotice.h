#pragma once

#include <QString>

// The user notification "Success" of finished uploads. A file uploaded on its own tells of itself at once; the files
// of a queue are told together when the queue is through, so that files handed over by the thousand do not bring a
// notification each.
class SuccessNotice
{
public:
    // Told at once while no other file waits in the queue, else kept for the queue's notice.
    static void uploaded(const QString &originalFilename);
    // An upload failed or was stopped: when it was the queue's last, the files the queue did upload are told now.
    static void uploadFailed();
};
