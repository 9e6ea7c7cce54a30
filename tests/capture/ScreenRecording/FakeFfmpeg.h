#pragma once

#include "tests/support/ScopedEnvironment.h"

#include <QTemporaryDir>

#include <memory>

// An "ffmpeg" first on PATH for as long as the object lives. Conversions (GIF or MPEG-4 output) do what the mode
// says; everything else, such as recording the screen, goes to the real program unless the mode says to fail it.
class FakeFfmpeg
{
public:
    // Missing: no "ffmpeg" on PATH at all.
    enum class Mode { FailConversion, ConvertNothing, HangConversion, FailRecording, Missing };

    explicit FakeFfmpeg(Mode mode);

private:
    QTemporaryDir m_folder;
    std::unique_ptr<ScopedEnvironment> m_path;
};
