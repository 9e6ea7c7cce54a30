/*
 * Routes log calls to one spdlog logger kept in a process-wide state. Before setUp it writes to
 * stderr only; setUp replaces it with a logger writing to the rolling file, with or without
 * stderr. The swap happens under a mutex, and write() takes a shared copy, so a swap during a call
 * keeps the old logger alive until that call ends.
 */
#include "platform/base/Log.h"

#include "platform/files/FileLocations.h"
#include "platform/base/IntervalRollingFileSink.h"

#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <mutex>

namespace {

constexpr std::chrono::seconds rollingInterval{691200};
constexpr int keptFiles = 4;
// Info and warnings reach the file at the latest after this; errors are flushed before write() returns.
constexpr std::chrono::seconds flushInterval{1};
const char *const loggerName = "application";

struct Logging
{
    std::mutex mutex;
    spdlog::sink_ptr console;
    std::shared_ptr<spdlog::logger> logger;
};

std::shared_ptr<spdlog::logger> makeLogger(spdlog::sinks_init_list sinks)
{
    auto logger = std::make_shared<spdlog::logger>(loggerName, sinks);
    logger->set_level(spdlog::level::trace);
    logger->flush_on(spdlog::level::err);
    // Registered so that the registry's periodic flush covers it.
    spdlog::drop(loggerName);
    spdlog::register_logger(logger);
    return logger;
}

Logging &logging()
{
    // Made on first use and never deleted; flush_every starts the registry's periodic flush once.
    static Logging *const instance = [] {
        auto *state = new Logging;
        state->console = std::make_shared<spdlog::sinks::stderr_sink_mt>();
        state->console->set_pattern("[%l] %v");
        state->logger = makeLogger({state->console});
        spdlog::flush_every(flushInterval);
        return state;
    }();
    return *instance;
}

std::shared_ptr<spdlog::logger> currentLogger()
{
    Logging &state = logging();
    std::lock_guard lock(state.mutex);
    return state.logger;
}

spdlog::level::level_enum spdlogLevel(Log::Level level)
{
    switch (level) {
    case Log::Level::Info:
        return spdlog::level::info;
    case Log::Level::Warning:
        return spdlog::level::warn;
    case Log::Level::Error:
        return spdlog::level::err;
    }
    // Reached only for a value outside the enum.
    return spdlog::level::err;
}

const char *baseName(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    // "platform/base/Log.cpp" becomes "Log.cpp"; a path without a slash is kept whole.
    return slash ? slash + 1 : path;
}

}

void Log::setUp(const QString &folder, Console console)
{
    spdlog::sink_ptr file;
    try {
        file = std::make_shared<IntervalRollingFileSink>(folder, FileLocations::applicationName(), rollingInterval,
                                                         keptFiles);
    } catch (const spdlog::spdlog_ex &error) {
        FW_LOG_ERROR(
            QStringLiteral("Unable to open a log file in %1: %2").arg(folder, QString::fromUtf8(error.what())));
        // The error goes through the existing logger, and the console-only logger stays in place.
        return;
    }
    // File lines carry the date, time and milliseconds; the console keeps "[level] message".
    file->set_pattern("%Y/%m/%d %H:%M:%S:%e  %v");
    Logging &state = logging();
    std::lock_guard lock(state.mutex);
    state.logger = console == Console::Kept ? makeLogger({state.console, file}) : makeLogger({file});
}

void Log::write(Level level, const char *file, const char *function, int line, const QString &message)
{
    const QByteArray text = message.toUtf8();
    currentLogger()->log(spdlog::source_loc{baseName(file), line, function}, spdlogLevel(level),
                         spdlog::string_view_t(text.constData(), static_cast<size_t>(text.size())));
}
