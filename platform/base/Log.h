#pragma once

#include <QString>

// Logging with level, source file, function and line; to the console, and to a rolling file once set up.
class Log
{
public:
    enum class Level { Info, Warning, Error };
    // A program that speaks to the user in its windows alone keeps its log off the terminal it was started from.
    enum class Console { Kept, Left };

    // Adds the rolling file in folder (one file per 691200 s, four kept). Errors are on disk when write() returns;
    // info and warnings follow within a second.
    static void setUp(const QString &folder, Console console = Console::Kept);
    static void write(Level level, const char *file, const char *function, int line, const QString &message);
};

#define FW_LOG_INFO(message) Log::write(Log::Level::Info, __FILE__, __func__, __LINE__, (message))
#define FW_LOG_WARNING(message) Log::write(Log::Level::Warning, __FILE__, __func__, __LINE__, (message))
#define FW_LOG_ERROR(message) Log::write(Log::Level::Error, __FILE__, __func__, __LINE__, (message))
