#pragma once

#include <QtGlobal>

// The plain flag "isUploading" with the upload that set it. Only that upload's own clean-up clears the flag, so the
// late clean-up of a finished upload cannot clear the flag of the next one, which may already be running.
class UploadBusyFlag
{
public:
    // Sets the flag in one step with the check; 0 when another upload holds it, else this upload's ticket.
    static quint64 acquire();
    // On the main thread: clears the flag when the ticket still holds it.
    static void releaseLater(quint64 ticket);
};
