#include "capture/ScreenRecording/RecordingFolder.h"

#include "platform/base/Log.h"
#include "upload/engine/UploadStaging.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

// A staging folder like an upload's, so one that a crash leaves behind goes at the next start as theirs do.
RecordingFolder::RecordingFolder()
{
    const UploadStaging::Folder made = UploadStaging::makeFolder();
    m_error = made.error;
    if (!made.path.isEmpty())
        m_path = made.path + QLatin1Char('/');
}

RecordingFolder::~RecordingFolder()
{
    if (!m_path.isEmpty() && !QDir(m_path).removeRecursively())
        FW_LOG_WARNING(QStringLiteral("Unable to remove all of %1").arg(m_path));
}

QString RecordingFolder::moveOut(const QString &file, const QString &destination)
{
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(destination).constData()) == 0)
        return {};
    return QStringLiteral("%1 could not be moved to %2: %3")
        .arg(file, destination, QString::fromLocal8Bit(std::strerror(errno)));
}
