#pragma once

#include <QString>

#include <functional>
#include <utility>

// How the core and the drop targets hand items to the upload engine, which sits above the core: every call
// makes a new engine object.
class UploadStarter
{
public:
    struct Item
    {
        explicit Item(QString itemPath, QString key = {}) : path(std::move(itemPath)), connectionKey(std::move(key)) {}

        QString path;
        QString connectionKey;  // empty: the active connection, or the chooser when always asking
        bool skipLandingPage = false;
        bool skipURLShortener = false;
        bool screenshot = false;
    };

    virtual ~UploadStarter() = default;
    virtual void upload(const Item &item) = 0;
    // Shortens with force-shorten set; base64: text is the Base64 of the UTF-8 bytes of what was given.
    virtual void shorten(const QString &text, bool base64) = 0;
    // The engine's random names: letters and digits.
    virtual QString randomName(int length) = 0;
    // Stops every running upload and every one handed over from now on, however it came; ended runs on the main
    // thread once they have ended, with false when some still ran after the time given. Nothing runs by default.
    virtual void stopAll(int milliseconds, std::function<void(bool allEnded)> ended)
    {
        (void)milliseconds;
        ended(true);
    }
};
