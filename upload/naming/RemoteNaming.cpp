/*
 * Builds the remote name of an upload from the naming mode in the settings. The name is
 * slugalized, given a random or time suffix, or replaced by random text or the time, and a
 * trailing "tar" extension is always kept. The extension helpers look only at the last path
 * component.
 */
#include "upload/naming/RemoteNaming.h"

#include "core/SecureDefaults.h"
#include "platform/base/Clock.h"
#include "platform/security/Crypto.h"
#include "upload/naming/StringInflections.h"
#include "upload/UploadSettings.h"

namespace {

const QString tarExtension = QStringLiteral("tar");

qsizetype extensionDot(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0, as in ".profile", or at the very end, as in "name.", marks no extension.
    return dot > 0 && dot < fileName.size() - 1 ? dot : -1;
}

bool isUsableName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/'));
}

}

QString RemoteNaming::prepareFilename(const QString &name)
{
    const SecureDefaults &settings = SecureDefaults::shared();
    return prepareFilename(name, settings.value(UploadSettings::randomizeFilenames),
                           settings.value(UploadSettings::randomizeFilenamesLength));
}

QString RemoteNaming::prepareFilename(const QString &name, qint64 mode, qint64 randomLength)
{
    // What is left of "backup.tar.gz" keeps its "tar", whatever the mode does to the name.
    const bool keepsTar = pathExtension(name) == tarExtension;
    const QString base = keepsTar ? deletingPathExtension(name) : name;
    const Setting<qint64> &lengths = UploadSettings::randomizeFilenamesLength;
    // A length out of range falls back to the setting's default rather than being clamped.
    const bool valid = randomLength >= lengths.range.minimum && randomLength <= lengths.range.maximum;
    const int length = static_cast<int>(valid ? randomLength : lengths.defaultValue);
    const qint64 seconds = Clock::now().toSecsSinceEpoch();

    QString prepared;
    switch (mode) {
    case RandomSuffix:
        prepared = StringInflections::slugalize(QStringLiteral("%1-%2").arg(base, Crypto::randomString(length)));
        break;
    case RandomOnly:
        prepared = Crypto::randomString(length);
        break;
    case TimeSuffix:
        prepared = StringInflections::slugalize(QStringLiteral("%1-%2").arg(base, QString::number(seconds)));
        break;
    case TimeOnly:
        prepared = StringInflections::slugalize(QString::number(seconds));
        break;
    default:
        prepared = StringInflections::slugalize(base);
        break;
    }
    // When slugalizing leaves nothing usable, such as an empty name or "..", random text of the
    // chosen length replaces it.
    if (!isUsableName(prepared))
        prepared = Crypto::randomString(length);
    return keepsTar ? prepared + QLatin1Char('.') + tarExtension : prepared;
}

QString RemoteNaming::genRandStringLength(int length)
{
    return Crypto::randomString(length);
}

QString RemoteNaming::pathExtension(const QString &fileName)
{
    const QString last = lastPathComponent(fileName);
    const qsizetype dot = extensionDot(last);
    return dot < 0 ? QString() : last.mid(dot + 1);
}

QString RemoteNaming::deletingPathExtension(const QString &fileName)
{
    const QString extension = pathExtension(fileName);
    // Removes the extension and its dot, so "a/b.txt" gives "a/b".
    return extension.isEmpty() ? fileName : fileName.left(fileName.size() - extension.size() - 1);
}

QString RemoteNaming::lastPathComponent(const QString &path)
{
    QString trimmed = path;
    // Trailing slashes are dropped first, so "a/b/" gives "b". A lone "/" is kept and gives an
    // empty component.
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}
