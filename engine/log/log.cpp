/*
 * Sends each message to stderr and an optional file, then to the subscribers, all held in one
 * state object created on first use. info and error turn their source location into the stack
 * trace text and go through the same write. Subscriber ids count up and are not reused, so an old
 * id can't remove a later subscriber.
 */
#include "engine/log/log.h"

#include <cstdio>
#include <exception>
#include <map>
#include <vector>

namespace ws {
namespace {

struct LogState {
    std::map<int, Log::Subscriber> subscribers;
    int nextId = 1;
    bool toStderr = true;
    std::FILE* file = nullptr;
    int depth = 0;
};

LogState& state() {
    static LogState s;
    return s;
}

char levelLetter(LogKind k) { return k == LogKind::Log ? 'I' : (k == LogKind::Warning ? 'W' : 'E'); }

} // namespace

void Log::write(LogKind kind, std::string_view text, std::string_view stackTrace) {
    auto& s = state();
    // The length is passed explicitly because a string_view need not end in a zero byte.
    if (s.toStderr) std::fprintf(stderr, "%c %.*s\n", levelLetter(kind), int(text.size()), text.data());
    if (s.file) {
        std::fprintf(s.file, "%c %.*s\n", levelLetter(kind), int(text.size()), text.data());
        std::fflush(s.file);
    }
    // A subscriber that logs again is served, but a runaway loop between subscribers is cut off.
    if (s.depth > 4) return;
    LogMessage msg{kind, std::string(text), std::string(stackTrace)};
    // Subscribers run from a copy, since one that unsubscribes during its call would otherwise
    // invalidate the map iterator in use.
    std::vector<Subscriber> copy;
    copy.reserve(s.subscribers.size());
    for (auto& [id, sub] : s.subscribers) copy.push_back(sub);
    // Deliveries nest five deep, at depths 0 to 4; a message logged deeper still reaches stderr
    // and the file.
    ++s.depth;
    for (auto& sub : copy) sub(msg);
    --s.depth;
}

namespace {
std::string place(const std::source_location& where) {
    return fmt::format("{}:{} ({})", where.file_name(), where.line(), where.function_name());
}
} // namespace

void Log::info(std::string_view text, std::source_location where) { write(LogKind::Log, text, place(where)); }

void Log::error(std::string_view text, std::source_location where) {
    write(LogKind::Error, text, place(where));
}

int Log::subscribe(Subscriber s) {
    auto& st = state();
    int id = st.nextId++;
    st.subscribers.emplace(id, std::move(s));
    return id;
}

void Log::unsubscribe(int id) { state().subscribers.erase(id); }

void Log::setStderrEnabled(bool on) { state().toStderr = on; }
bool Log::stderrEnabled() { return state().toStderr; }

bool Log::openFile(const std::string& path) {
    // Closing first means a failed open leaves no file sink.
    closeFile();
    state().file = std::fopen(path.c_str(), "a");
    return state().file != nullptr;
}

void Log::closeFile() {
    if (state().file) std::fclose(state().file);
    state().file = nullptr;
}

std::string currentErrorText() {
    try {
        // Rethrows the error being handled to sort it by type. Outside a catch block this would
        // end the program.
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "an unknown error";
    }
}

} // namespace ws
