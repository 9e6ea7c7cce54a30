/*
 * Puts a shell script named ffmpeg first on PATH for the object's life, in a temporary folder;
 * Missing instead leaves PATH holding only that empty folder. The script sorts each call by its
 * arguments: x11grab marks a recording, gif or mp4 a conversion, and the mode picks whether each
 * kind fails, does nothing, sleeps or runs /usr/bin/ffmpeg.
 */
#include "tests/capture/ScreenRecording/FakeFfmpeg.h"

#include "tests/support/TestFiles.h"

#include <QFile>

namespace {

QByteArray script(FakeFfmpeg::Mode mode)
{
    const QByteArray conversion = mode == FakeFfmpeg::Mode::FailConversion ? "exit 1"
        : mode == FakeFfmpeg::Mode::ConvertNothing                         ? "exit 0"
        : mode == FakeFfmpeg::Mode::HangConversion                         ? "exec sleep 600"
                                                                           : "exec /usr/bin/ffmpeg \"$@\"";
    const QByteArray recording = mode == FakeFfmpeg::Mode::FailRecording ? "echo 'x11grab: cannot open display' >&2; exit 1"
                                                                         : "exec /usr/bin/ffmpeg \"$@\"";
    // Spaces padded around $* let each pattern match a whole argument only, such as the format
    // name after -f, not an output file ending in .gif.
    return "#!/bin/sh\n"
           "case \" $* \" in\n"
           "  *\" x11grab \"*) " + recording + " ;;\n"
           "  *\" gif \"*|*\" mp4 \"*) " + conversion + " ;;\n"
           "esac\n"
           "exec /usr/bin/ffmpeg \"$@\"\n";
}

}

FakeFfmpeg::FakeFfmpeg(Mode mode)
{
    if (mode == Mode::Missing) {
        m_path = std::make_unique<ScopedEnvironment>("PATH", QFile::encodeName(m_folder.path()));
        return;
    }
    const QString program = m_folder.filePath(QStringLiteral("ffmpeg"));
    TestFiles::write(program, script(mode));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_path = std::make_unique<ScopedEnvironment>("PATH", QFile::encodeName(m_folder.path()) + ':' + qgetenv("PATH"));
}
