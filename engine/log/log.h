#pragma once
// The log stream: two levels (information, error) carried as five message kinds, so a console can
// filter them; any number of subscribers; a stderr sink and an optional file sink.
#include <fmt/format.h>

#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>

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
    // Information and errors carry the place they were logged from as their stack trace.
    static void info(std::string_view text, std::source_location where = std::source_location::current());
    static void error(std::string_view text, std::source_location where = std::source_location::current());
    static void warning(std::string_view text) { write(LogKind::Warning, text); }

    static int subscribe(Subscriber s);
    static void unsubscribe(int id);

    static void setStderrEnabled(bool on);
    static bool stderrEnabled();
    static bool openFile(const std::string& path);
    static void closeFile();
};

// A format string checked at compile time, with the place it was written: the defaulted location
// is taken where logInfo or logError is called, not here.
template <class... A>
struct LogFormat {
    template <class S>
    consteval LogFormat(const S& s, std::source_location w = std::source_location::current())
        : text(s), where(w) {}
    fmt::format_string<A...> text;
    std::source_location where;
};

// Inside a catch block: what the error in flight says ("an unknown error" when it is no
// std::exception).
std::string currentErrorText();

template <class... A>
void logInfo(LogFormat<std::type_identity_t<A>...> f, A&&... args) {
    Log::info(fmt::format(f.text, std::forward<A>(args)...), f.where);
}
template <class... A>
void logError(LogFormat<std::type_identity_t<A>...> f, A&&... args) {
    Log::error(fmt::format(f.text, std::forward<A>(args)...), f.where);
}

} // namespace ws
