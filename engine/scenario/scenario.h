#pragma once
// The scenario runner: drives the engine headless from a text file, one command per line.
// Commands live in a table; subsystems add their own with ScenarioCommands::add from their own
// files (input adds `touch`, audio adds `expect sound`, ...), never by editing the runner.
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ws {

// A whole word as a finite number ("12", "-0.5", "1e3"); false for anything else.
bool parseNumber(const std::string& s, double& out);

struct ScenarioWord {
    std::string text; // quotes removed
    std::string raw;  // as written
    bool quoted = false;
};

struct ScenarioLine {
    int number = 0;
    std::string text;
    std::vector<ScenarioWord> words; // words[0] is the command ("expect log" is one command)
    // Arguments after the command name.
    const std::string& arg(size_t i) const { return words.at(i + 1).text; }
    const ScenarioWord& word(size_t i) const { return words.at(i + 1); }
    size_t argc() const { return words.empty() ? 0 : words.size() - 1; }
};

// What a target string resolved to: an object, maybe one of its components, maybe a field of it
// (with a list index), an operation, or a built-in ("active", "enabled").
struct ScenarioTarget {
    SceneObject* object = nullptr;
    Component* component = nullptr;
    const FieldInfo* field = nullptr;
    int index = -1;
    const OpInfo* op = nullptr;
    std::string builtin;
};

struct LogLine {
    LogKind kind;
    std::string text;
};

class ScenarioRunner;

class ScenarioContext {
public:
    explicit ScenarioContext(ScenarioRunner& r) : runner_(r) {}
    Engine& engine();
    const ScenarioLine& line() const;

    // Expectation results.
    void pass();
    void fail(const std::string& why);
    // A command that could not run.
    bool error(const std::string& why);

    void runFrames(int n);
    void advance(double unscaledSeconds);
    float dt() const;
    void setDt(float dt);

    // Log lines seen so far, and the cursor that `expect log` moves.
    const std::vector<LogLine>& log() const;
    size_t& logCursor();

    // Resolves a target (syntax in docs/DESIGN-NOTES.md, "Scenario runner"). On failure returns
    // nullopt and sets `why`.
    std::optional<ScenarioTarget> resolve(const std::string& target, std::string& why);
    // Value comparison for `expect field`: numbers to 1e-4, booleans, quoted strings.
    static bool valueMatches(const nlohmann::json& actual, const ScenarioWord& expected);
    static std::optional<nlohmann::json> parseValue(const ScenarioWord& w);

private:
    ScenarioRunner& runner_;
};

using ScenarioCommand = std::function<bool(ScenarioContext&, const ScenarioLine&)>;

class ScenarioCommands {
public:
    // `name` is one word ("touch") or "expect <what>" ("expect sound").
    static void add(const std::string& name, ScenarioCommand cmd);
    static const ScenarioCommand* find(const std::string& name);
    // What `call TARGET` does when the target is an object with no operation named: pressing the
    // widget there as a player would (installed by the UI event system).
    using PressHandler = std::function<bool(ScenarioContext&, SceneObject&, std::string& why)>;
    static void setPressHandler(PressHandler h);
    static const PressHandler& pressHandler();
    // Runs before each scenario, to reset recorded state (played sounds, opened URLs).
    static void addResetHook(std::function<void()> fn);
    static void runResetHooks();
};

class ScenarioRunner {
public:
    explicit ScenarioRunner(Engine& engine);
    ~ScenarioRunner();
    // Runs a scenario file; returns the process exit code (0 when all passed).
    int runFile(const std::string& path);
    int runText(const std::string& text, const std::string& name = "scenario");

    int passed() const { return passed_; }
    int failed() const { return failed_; }
    int errors() const { return errors_; }
    void setEcho(bool on) { echo_ = on; }

private:
    friend class ScenarioContext;
    bool runLine(const ScenarioLine& line);
    Engine& engine_;
    std::vector<LogLine> log_;
    size_t cursor_ = 0;
    int passed_ = 0, failed_ = 0, errors_ = 0;
    float dt_ = 1.0f / 60.0f;
    const ScenarioLine* current_ = nullptr;
    std::string name_;
    int logSub_ = 0;
    bool echo_ = true;
};

// Splits a scenario line into words; quotes group words and may sit inside a word.
bool tokenizeScenarioLine(const std::string& text, std::vector<ScenarioWord>& out, std::string& error);

// The runner's own commands (scenes, frames, time, expectations); every subsystem registers its
// own commands with its types.
void registerCoreScenarioCommands();

} // namespace ws
