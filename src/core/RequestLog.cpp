#include "core/RequestLog.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "core/LogText.h"
#include "platform/Paths.h"

namespace core {

namespace {

// After a failed open the log stays quiet for this long before it tries again, so an
// unwritable folder costs one attempt per minute rather than one per request.
constexpr auto kRetryDelay = std::chrono::minutes(1);

struct LogState {
    std::mutex mutex;
    std::string folderOverride;
    std::shared_ptr<spdlog::logger> logger;
    std::chrono::steady_clock::time_point nextAttempt{};
};

LogState& State() {
    static LogState state;
    return state;
}

std::string DefaultFolder() {
    return platform::JoinPath({platform::ExecutableFolder(), "logs"});
}

std::string CurrentFolder(const LogState& state) {
    return state.folderOverride.empty() ? DefaultFolder() : state.folderOverride;
}

// Returns the open logger, opening it when needed; null when it cannot be opened now.
std::shared_ptr<spdlog::logger> Logger() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.logger) {
        return state.logger;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now < state.nextAttempt) {
        return nullptr;
    }
    try {
        const std::string folder = CurrentFolder(state);
        std::filesystem::create_directories(folder);
        // spdlog counts the rotated files besides the current one.
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
            platform::JoinPath({folder, RequestLog::kFileName}), RequestLog::kMaxFileSize,
            RequestLog::kFileCount - 1);
        auto logger = std::make_shared<spdlog::logger>("talvane", std::move(sink));
        logger->set_formatter(std::make_unique<spdlog::pattern_formatter>(
            "%Y-%m-%d %H:%M:%S.%e [%l] [tid %t] %v", spdlog::pattern_time_type::local, "\r\n"));
        logger->set_level(spdlog::level::info);
        logger->flush_on(spdlog::level::info);
        // Write failures end up here instead of escaping into the request.
        logger->set_error_handler([](const std::string&) {});
        state.logger = std::move(logger);
    } catch (const std::exception&) {
        state.nextAttempt = now + kRetryDelay;
    }
    return state.logger;
}

void Write(spdlog::level::level_enum level, const std::string& text) {
    try {
        if (auto logger = Logger()) {
            logger->log(level, "{}", LogText(text));
        }
    } catch (const std::exception&) {
        // Logging never fails the caller.
    }
}

}  // namespace

void RequestLog::Info(const std::string& text) {
    Write(spdlog::level::info, text);
}

void RequestLog::Error(const std::string& text) {
    Write(spdlog::level::err, text);
}

std::string RequestLog::Folder() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    return CurrentFolder(state);
}

void RequestLog::SetFolderForTesting(const std::string& folder) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.folderOverride = folder;
    state.logger.reset();
    state.nextAttempt = {};
}

void RequestLog::Flush() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.logger) {
        state.logger->flush();
    }
}

}  // namespace core
