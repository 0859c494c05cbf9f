/*
 * Turns the program's log calls into lines of one spdlog logger, whose sink is standard error or a
 * stream the caller gives. The level is kept twice: in an atomic, which can be asked without a
 * lock, and in the logger, which filters by its own copy. A mutex guards the logger pointer; a
 * caller copies the pointer under the lock and logs after releasing it, so a replaced logger lives
 * until its last user is done.
 */
#include "framework/log.h"

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

std::atomic<LogLevel> g_level{LogLevel::Errors};

spdlog::level::level_enum SpdlogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Wire:
            return spdlog::level::trace;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Errors:
            break;
    }
    // Notes are written at every level.
    return spdlog::level::warn;
}

// The level of a line in the program's words: "error", "note", "debug", "wire".
class LevelName : public spdlog::custom_flag_formatter {
public:
    void format(const spdlog::details::log_msg& msg, const std::tm&,
                spdlog::memory_buf_t& dest) override {
        const std::string_view name = msg.level == spdlog::level::trace   ? "wire"
                                      : msg.level == spdlog::level::debug ? "debug"
                                      : msg.level == spdlog::level::warn  ? "note"
                                                                          : "error";
        dest.append(name.data(), name.data() + name.size());
    }
    // spdlog clones the flag handlers along with a pattern formatter, so this has to return an
    // equal object; there is no state to carry over.
    std::unique_ptr<custom_flag_formatter> clone() const override {
        return std::make_unique<LevelName>();
    }
};

// Starts at the level in g_level, so a logger made later keeps the level set before. The flag is
// added before set_pattern, which compiles the pattern and must know '*' by then.
std::shared_ptr<spdlog::logger> MakeLogger(spdlog::sink_ptr sink) {
    auto logger = std::make_shared<spdlog::logger>("wqd", std::move(sink));
    auto formatter = std::make_unique<spdlog::pattern_formatter>();
    formatter->add_flag<LevelName>('*').set_pattern("%H:%M:%S.%f [%*] %v");
    logger->set_formatter(std::move(formatter));
    logger->set_level(SpdlogLevel(g_level));
    return logger;
}

// The logger in force; replaced as a whole, so that a thread that logs
// meanwhile keeps the one it took.
std::shared_ptr<spdlog::logger> g_logger =
    MakeLogger(std::make_shared<spdlog::sinks::stderr_sink_mt>());
std::mutex g_loggerMutex;

std::shared_ptr<spdlog::logger> Logger() {
    const std::lock_guard lock(g_loggerMutex);
    return g_logger;
}

}  // namespace

// Both copies have to change: g_level decides what IsLogging answers, the logger's own level what
// spdlog writes.
void SetLogLevel(LogLevel level) {
    g_level = level;
    Logger()->set_level(SpdlogLevel(level));
}

LogLevel GetLogLevel() {
    return g_level;
}

// Relies on the order of the enumerators: at Debug, Errors and Debug give true and Wire gives
// false.
bool IsLogging(LogLevel level) {
    return level <= g_level;
}

// The comparison is exact, so "Debug" with a capital counts as unknown.
std::string SetLogLevelFromEnvironment() {
    const char* value = std::getenv(kLogEnvironmentVariable);
    const std::string text = value ? value : "";
    if (text.empty()) {
        SetLogLevel(LogLevel::Errors);
    } else if (text == "debug") {
        SetLogLevel(LogLevel::Debug);
    } else if (text == "wire") {
        SetLogLevel(LogLevel::Wire);
    } else {
        return std::string(kLogEnvironmentVariable) + ": unknown level \"" + text +
               "\"; use debug or wire";
    }
    return {};
}

// spdlog takes a single argument as plain text, not as a format string, so braces in text are
// written as they are.
void LogError(const std::string& text) {
    Logger()->error(text);
}

void LogNote(const std::string& text) {
    Logger()->warn(text);
}

void LogDebug(const std::string& text) {
    if (IsLogging(LogLevel::Debug)) {
        Logger()->debug(text);
    }
}

// The bytes 1f and a0 of a read that asked for 4 give "rx 1f a0 (2 of 4)". The level is checked
// first, so that no line is built for nothing.
void LogWire(const char* direction, const std::uint8_t* bytes, std::size_t count,
             std::size_t asked) {
    if (!IsLogging(LogLevel::Wire)) {
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string line = direction;
    for (std::size_t i = 0; i < count; ++i) {
        line += ' ';
        line += kHex[bytes[i] >> 4];
        line += kHex[bytes[i] & 0x0F];
    }
    if (count < asked) {
        line += " (" + std::to_string(count) + " of " + std::to_string(asked) + ")";
    }
    Logger()->trace(line);
}

void SetLogStream(std::ostream* out) {
    spdlog::sink_ptr sink;
    if (out) {
        // The sink keeps a reference to the stream, which must therefore outlive its use here. The
        // flag true flushes after each line, so a test can read a line as soon as it is logged.
        sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(*out, true);
    } else {
        sink = std::make_shared<spdlog::sinks::stderr_sink_mt>();
    }
    auto logger = MakeLogger(std::move(sink));
    const std::lock_guard lock(g_loggerMutex);
    g_logger = std::move(logger);
}
