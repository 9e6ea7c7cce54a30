#pragma once

#include "core/app/UploadStarter.h"

// Hands items to a new upload-engine object each.
class EngineUploadStarter : public UploadStarter
{
public:
    void upload(const Item &item) override;
    void shorten(const QString &text, bool base64) override;
    QString randomName(int length) override;
    void stopAll(int milliseconds, std::function<void(bool allEnded)> ended) override;
};
