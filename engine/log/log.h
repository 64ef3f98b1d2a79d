#pragma once
// The log stream: two levels (information, error) carried as five message kinds, so a console can
// filter them; any number of subscribers; a stderr sink and an optional file sink.
#include <fmt/format.h>

#include <functional>
#include <source_location>
#include <string>
#include <string_view>

namespace ws {

enum class LogKind { Error, Assert, Warning, Log, Exception };

struct LogMessage {
    LogKind kind = LogKind::Log;
    std::string text;
    std::string stackTrace;
};

class Log {
public:
    using Subscriber = std::function<void(const LogMessage&)>;

    static void write(LogKind kind, std::string_view text, std::string_view stackTrace = {});
    static void info(std::string_view text) { write(LogKind::Log, text); }
    static void error(std::string_view text, std::source_location where = std::source_location::current());
    static void warning(std::string_view text) { write(LogKind::Warning, text); }

    static int subscribe(Subscriber s);
    static void unsubscribe(int id);

    static void setStderrEnabled(bool on);
    static bool stderrEnabled();
    static bool openFile(const std::string& path);
    static void closeFile();
};

template <class... A>
void logInfo(fmt::format_string<A...> f, A&&... args) {
    Log::info(fmt::format(f, std::forward<A>(args)...));
}
template <class... A>
void logError(fmt::format_string<A...> f, A&&... args) {
    Log::error(fmt::format(f, std::forward<A>(args)...), std::source_location::current());
}

} // namespace ws
