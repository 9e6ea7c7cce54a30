#pragma once

#include <QString>

// Remote base names by the user's naming mode, random fallbacks, and the path-extension rules they rest on.
class RemoteNaming
{
public:
    // The values of the setting "randomizeFilenames"; any other value keeps the name.
    enum Mode { Keep = 0, RandomSuffix = 1, RandomOnly = 2, TimeSuffix = 3, TimeOnly = 4 };

    // Mode and length from the settings "randomizeFilenames" and "randomizeFilenamesLength".
    static QString prepareFilename(const QString &name);
    // Never "", "." or "..", and never a path: such names get a random name instead.
    static QString prepareFilename(const QString &name, qint64 mode, qint64 randomLength);
    // length letters and digits from the cryptographic random source; empty for 0 or less.
    static QString genRandStringLength(int length);

    // "png" for "photo.png"; empty for "README", ".bashrc" and "name."
    static QString pathExtension(const QString &fileName);
    static QString deletingPathExtension(const QString &fileName);
    static QString lastPathComponent(const QString &path);
};
