/*
 * Runs text scenarios against the engine: each line is split into words, its first word (or
 * "expect X") is looked up in a global command table, and the handler gets a context that drives
 * frames and counts results. Handlers name objects through targets, which resolve parses left to
 * right, each step narrowing the object, component and member found so far. The runner holds the
 * frame step, the captured log with its cursor, and the counters. Commands must be registered
 * before a scenario runs, and a failing line does not stop the ones after it.
 */
#include "engine/scenario/scenario.h"

#include "engine/core/json_file.h"

#include "engine/log/log.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace ws {

namespace {
struct CommandTable {
    std::map<std::string, ScenarioCommand> commands;
    ScenarioCommands::PressHandler press;
    std::vector<std::function<void()>> resets;
};
CommandTable& table() {
    // Built on first use, so commands can be registered from static initialisers in other files,
    // whatever order those run in.
    static CommandTable t;
    return t;
}
} // namespace

void ScenarioCommands::add(const std::string& name, ScenarioCommand cmd) {
    // Registering a name again replaces the earlier command.
    table().commands[name] = std::move(cmd);
}
const ScenarioCommand* ScenarioCommands::find(const std::string& name) {
    auto it = table().commands.find(name);
    // Points into the map. Map nodes do not move, so adding other commands leaves the pointer
    // valid.
    return it == table().commands.end() ? nullptr : &it->second;
}
void ScenarioCommands::setPressHandler(PressHandler h) { table().press = std::move(h); }
// Empty until a handler is set, so callers test it before calling.
const ScenarioCommands::PressHandler& ScenarioCommands::pressHandler() { return table().press; }
void ScenarioCommands::addResetHook(std::function<void()> fn) { table().resets.push_back(std::move(fn)); }
// Hooks run in the order they were added, at the start of each runText, to clear state that
// commands keep between scenarios.
void ScenarioCommands::runResetHooks() {
    for (auto& f : table().resets) f();
}

// Splits a line into words, each with its text (quotes removed, escapes applied) and its raw
// spelling. Quotes may begin in the middle of a word: a"b c"d is one word with the text ab cd. On
// an unterminated string it returns false, and out holds only the words before it.
bool tokenizeScenarioLine(const std::string& text, std::vector<ScenarioWord>& out, std::string& error) {
    out.clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r')) ++i;
        // A # starts a comment only where a word would begin, so "Enemy#2" and "/#0" keep theirs.
        if (i >= n || text[i] == '#') break;
        ScenarioWord w;
        size_t start = i;
        while (i < n && text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
            if (text[i] == '"') {
                // Marks the whole word even if only part of it is quoted. It also lets "" through
                // as a real, empty word.
                w.quoted = true;
                ++i;
                while (i < n && text[i] != '"') {
                    if (text[i] == '\\' && i + 1 < n && (text[i + 1] == '"' || text[i + 1] == '\\')) ++i;
                    w.text += text[i++];
                }
                if (i >= n) {
                    error = "unterminated string";
                    return false;
                }
                ++i;
            } else {
                w.text += text[i++];
            }
        }
        // Keeps the quotes, because target parsing needs to see which dots and slashes were
        // quoted.
        w.raw = text.substr(start, i - start);
        out.push_back(std::move(w));
    }
    return true;
}

// ---- context --------------------------------------------------------------------------------

Engine& ScenarioContext::engine() { return runner_.engine_; }
// Valid only while runText is working on a line; the pointer is null before the first line and
// after the last.
const ScenarioLine& ScenarioContext::line() const { return *runner_.current_; }
void ScenarioContext::pass() { ++runner_.passed_; }
// For an expectation that did not hold. error() is for a line that could not be carried out; both
// make the run return 1, but only error() returns false for handlers to pass on.
void ScenarioContext::fail(const std::string& why) {
    ++runner_.failed_;
    std::printf("FAIL %s:%d: %s\n    %s\n", runner_.name_.c_str(), line().number, why.c_str(),
                line().text.c_str());
    std::fflush(stdout);
}
bool ScenarioContext::error(const std::string& why) {
    ++runner_.errors_;
    std::printf("ERROR %s:%d: %s\n    %s\n", runner_.name_.c_str(), line().number, why.c_str(),
                line().text.c_str());
    std::fflush(stdout);
    return false;
}
void ScenarioContext::runFrames(int n) {
    // The quit flag is tested before each frame, so frames stop as soon as one of them requests
    // it.
    for (int i = 0; i < n && !Application::quitRequested; ++i) runner_.engine_.frame(runner_.dt_);
}
void ScenarioContext::advance(double seconds) {
    // Real time: a full-screen ad holds the game's own clocks, and the wait must still end.
    double until = Time::realTime + seconds - 1e-9;
    while (Time::realTime < until && !Application::quitRequested) runner_.engine_.frame(runner_.dt_);
}
float ScenarioContext::dt() const { return runner_.dt_; }
void ScenarioContext::setDt(float dt) { runner_.dt_ = dt; }
const std::vector<LogLine>& ScenarioContext::log() const { return runner_.log_; }
// Returned by reference so that "expect log" can move it.
size_t& ScenarioContext::logCursor() { return runner_.cursor_; }

// Accepts a word only if it is a number from start to end: "1.5" passes, "1.5s" does not. out is
// left untouched on failure.
bool parseNumber(const std::string& s, double& out) {
    try {
        size_t used = 0;
        double v = std::stod(s, &used);
        // stod itself accepts "inf" and "nan", and nan would slip through the callers' range
        // checks because its comparisons are false.
        if (used != s.size() || !std::isfinite(v)) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

// Gives a word its JSON type. Quotes force a string, so "5" and "true" in quotes are text, while
// the bare words become a number and a boolean.
std::optional<nlohmann::json> ScenarioContext::parseValue(const ScenarioWord& w) {
    if (w.quoted) return nlohmann::json(w.text);
    if (w.text == "true") return nlohmann::json(true);
    if (w.text == "false") return nlohmann::json(false);
    if (w.text == "null") return nlohmann::json(nullptr);
    try {
        size_t used = 0;
        double d = std::stod(w.text, &used);
        if (used == w.text.size()) {
            // Spelling decides between integer and floating point: 3 becomes an integer, 3.0 and
            // 1e3 become doubles.
            if (w.text.find_first_of(".eE") == std::string::npos) return nlohmann::json((long long)d);
            return nlohmann::json(d);
        }
    } catch (...) {
    }
    // Bare words are strings (scene names, object paths, enum names).
    return nlohmann::json(w.text);
}

// Compares by the type of the actual value, and the tests run from specific to general. Numbers
// match within a tolerance, so 3 equals 3.0 and a stored float can match its decimal spelling.
bool ScenarioContext::valueMatches(const nlohmann::json& actual, const ScenarioWord& expected) {
    auto e = parseValue(expected);
    if (!e) return false;
    if (actual.is_number() && e->is_number()) return std::abs(actual.get<double>() - e->get<double>()) <= 1e-4;
    if (actual.is_boolean() && e->is_boolean()) return actual == *e;
    // Lets 0 and 1 stand for false and true; any non-zero number matches true.
    if (actual.is_boolean() && e->is_number()) return actual.get<bool>() == (e->get<double>() != 0);
    // Uses the word's text and not its parsed type, so a string field holding 12 matches both 12
    // and "12".
    if (actual.is_string()) return actual.get<std::string>() == expected.text;
    // An empty reference or an index out of range reads as null, and can be written as null or as
    // "".
    if (actual.is_null()) return expected.text == "null" || (expected.quoted && expected.text.empty());
    // A quoted array is compared with the compact dump, which has no spaces: "[1,2]" matches, "[1,
    // 2]" does not. Strings inside need escaped quotes, as in "[\"a\"]".
    if (actual.is_array() && expected.quoted) return actual.dump() == expected.text;
    return actual == *e;
}

namespace {

// First object matching `pred` in scene order: active ones first, then inactive ones.
SceneObject* findObject(Engine& eng, const std::function<bool(SceneObject&)>& pred) {
    SceneObject* active = nullptr;
    SceneObject* inactive = nullptr;
    // The callback cannot end the walk, so the null tests below are what keep the first match from
    // being overwritten.
    eng.forEachObject([&](SceneObject& o) {
        if (o.isDestroyed() || !pred(o)) return;
        if (o.activeInHierarchy()) {
            if (!active) active = &o;
        } else if (!inactive) {
            inactive = &o;
        }
    });
    return active ? active : inactive;
}

// Holds a reference to the target text, which must outlive the parser; i is the next unread
// character and is shared by the steps.
struct TargetParser {
    const std::string& s;
    size_t i = 0;
    // Reads up to the next separator and leaves i on it. Quoted parts may contain separators: "Mr.
    // X"/Hat yields Mr. X and stops at the slash. A missing closing quote simply ends at the end
    // of the text.
    std::string readName() {
        std::string out;
        while (i < s.size() && s[i] != '.' && s[i] != '/' && s[i] != '[') {
            if (s[i] == '"') {
                ++i;
                while (i < s.size() && s[i] != '"') out += s[i++];
                if (i < s.size()) ++i;
            } else {
                out += s[i++];
            }
        }
        return out;
    }
};

// The steps of resolving a target; each reads from the parser's position, updates the target and
// returns false with the reason in `why`.

// "@Type": the first component of that type, active objects first.
bool resolveComponentBase(Engine& eng, TargetParser& p, ScenarioTarget& t, std::string& why) {
    p.i = 1;
    std::string type = p.readName();
    const TypeInfo* ti = types().find(type);
    if (!ti) {
        why = "unknown component type " + type;
        return false;
    }
    Component* activeC = nullptr;
    Component* inactiveC = nullptr;
    eng.forEachObject([&](SceneObject& o) {
        if (o.isDestroyed()) return;
        for (auto& c : o.components()) {
            // isA also accepts derived types, so a base type finds the first component of any type
            // derived from it.
            if (c->isDestroyed() || !c->type() || !c->type()->isA(ti)) continue;
            if (o.activeInHierarchy()) {
                if (!activeC) activeC = c.get();
            } else if (!inactiveC) {
                inactiveC = c.get();
            }
        }
    });
    t.component = activeC ? activeC : inactiveC;
    if (!t.component) {
        why = "no component " + type + " in the scene";
        return false;
    }
    t.object = &t.component->object();
    return true;
}

// "/A/B": a path from a scene root, the active scene first; consumes segments up to the first '.'.
bool resolvePathBase(Engine& eng, TargetParser& p, ScenarioTarget& t, std::string& why) {
    std::string path;
    // Collects the whole run of "/name" segments before looking anything up, so "#N" is not
    // treated as a child number here; that form works only after another kind of base.
    while (p.i < p.s.size() && p.s[p.i] == '/') {
        ++p.i;
        std::string seg = p.readName();
        path += "/" + seg;
    }
    t.object = eng.activeScene().findPath(path);
    // Tried only when the active scene has no such path, so an object there hides one at the same
    // path in the persistent scene.
    if (!t.object) t.object = eng.persistentScene().findPath(path);
    if (!t.object) {
        why = "no object at path " + path;
        return false;
    }
    return true;
}

// "Name": the first object of that name, active objects first.
bool resolveNameBase(Engine& eng, TargetParser& p, ScenarioTarget& t, std::string& why) {
    std::string name = p.readName();
    t.object = findObject(eng, [&](SceneObject& o) { return o.name() == name; });
    if (!t.object) {
        why = "no object named " + name;
        return false;
    }
    return true;
}

// "/Child" or "/#N" after a base: moves to that child and forgets the component picked so far.
bool stepToChild(TargetParser& p, ScenarioTarget& t, std::string& why) {
    ++p.i;
    SceneObject* from = t.object;
    if (p.i < p.s.size() && p.s[p.i] == '#') {
        ++p.i;
        std::string num = p.readName();
        int idx = -1;
        try {
            idx = std::stoi(num);
        } catch (...) {
        }
        t.object = from->child(idx);
        if (!t.object) {
            why = from->path() + " has no child #" + num;
            return false;
        }
    } else {
        std::string name = p.readName();
        t.object = from->findChild(name);
        if (!t.object) {
            why = from->path() + " has no child " + name;
            return false;
        }
    }
    // These belonged to the parent. With the component cleared, a following ".name" searches the
    // child's components instead of the old one.
    t.component = nullptr;
    t.field = nullptr;
    t.op = nullptr;
    t.builtin.clear();
    t.index = -1;
    return true;
}

// "[N]" after a member name; -1 when there is none.
bool readIndex(TargetParser& p, int& index, std::string& why) {
    index = -1;
    if (p.i >= p.s.size() || p.s[p.i] != '[') return true;
    size_t close = p.s.find(']', p.i);
    if (close == std::string::npos) {
        why = "missing ]";
        return false;
    }
    try {
        // For "items[12]" the bracket is at 5 and its partner at 8, so two characters from 6 are
        // read and parsing goes on at 9.
        index = std::stoi(p.s.substr(p.i + 1, close - p.i - 1));
    } catch (...) {
        why = "bad index";
        return false;
    }
    p.i = close + 1;
    return true;
}

// ".enabled" without a component: the object's only behaviour.
bool pickOnlyBehaviour(ScenarioTarget& t, std::string& why) {
    // A component named with @Type is kept as it is; the search below runs only when none has been
    // picked.
    if (t.component) return true;
    Component* only = nullptr;
    int count = 0;
    for (auto& comp : t.object->components())
        if (comp->isBehaviour() && !comp->isDestroyed()) {
            only = comp.get();
            ++count;
        }
    // None and several are both refused, since neither leaves one clear choice.
    if (count != 1) {
        why = "\"enabled\" is ambiguous on " + t.object->path() + ": name the component with @Type";
        return false;
    }
    t.component = only;
    return true;
}

// ".name": a field or operation of the picked component, or of whichever component has it. A
// reference field followed by '/' continues from the object it points at.
bool stepToMember(TargetParser& p, ScenarioTarget& t, std::string& why) {
    ++p.i;
    std::string name = p.readName();
    int index = -1;
    if (!readIndex(p, index, why)) return false;
    // Drops what an earlier member step left, so the target describes only the last member named.
    t.field = nullptr;
    t.op = nullptr;
    t.builtin.clear();
    t.index = index;
    if (name == "active") {
        t.builtin = "active";
        return true;
    }
    if (name == "enabled") {
        if (!pickOnlyBehaviour(t, why)) return false;
        t.builtin = "enabled";
        return true;
    }
    // Gathers each match instead of taking the first, so that a name shared by two components is
    // reported and not settled by component order.
    std::vector<std::pair<Component*, const FieldInfo*>> fields;
    std::vector<std::pair<Component*, const OpInfo*>> ops;
    auto consider = [&](Component* comp) {
        if (auto* f = TypeRegistry::field(comp->type(), name)) fields.push_back({comp, f});
        if (auto* o = TypeRegistry::op(comp->type(), name)) ops.push_back({comp, o});
    };
    if (t.component)
        consider(t.component);
    else
        for (auto& comp : t.object->components())
            if (!comp->isDestroyed()) consider(comp.get());
    if (fields.size() + ops.size() == 0) {
        why = t.object->path() + " has no field or operation " + name;
        return false;
    }
    // Fields and operations are counted together, so one component having both under the same name
    // is ambiguous too.
    if (fields.size() + ops.size() > 1) {
        why = name + " is ambiguous on " + t.object->path() + ": name the component with @Type";
        return false;
    }
    if (fields.empty()) {
        t.component = ops[0].first;
        t.op = ops[0].second;
        return true;
    }
    t.component = fields[0].first;
    t.field = fields[0].second;
    if (p.i < p.s.size() && p.s[p.i] == '/') {
        if (!t.field->target) {
            why = name + " does not hold an object reference";
            return false;
        }
        // No index means the first reference, so "door/Knob" and "door[0]/Knob" lead to the same
        // object.
        SceneObject* next = t.field->target(*t.component, index < 0 ? 0 : index);
        if (!next) {
            why = name + " is empty";
            return false;
        }
        // The position is still on the slash, so the loop in resolve hands the rest to
        // stepToChild, which starts from this object.
        t.object = next;
        t.component = nullptr;
        t.field = nullptr;
        t.index = -1;
    }
    return true;
}

} // namespace

// A target is a base ("@Type", "/Path/From/Root" or "Name") followed by steps ("/Child", "/#N",
// ".member", ".member[N]").
std::optional<ScenarioTarget> ScenarioContext::resolve(const std::string& target, std::string& why) {
    // Tested first because the kind of base is read from target[0].
    if (target.empty()) {
        why = "empty target";
        return std::nullopt;
    }
    Engine& eng = engine();
    ScenarioTarget t;
    TargetParser p{target};
    bool ok = target[0] == '@'   ? resolveComponentBase(eng, p, t, why)
              : target[0] == '/' ? resolvePathBase(eng, p, t, why)
                                 : resolveNameBase(eng, p, t, why);
    // Each step consumes at least its leading slash or dot, so the loop always ends. An index
    // directly after an object name, as in "Name[0]", is reported as unexpected because only
    // member names take one.
    while (ok && p.i < target.size()) {
        char c = target[p.i];
        if (c == '/')
            ok = stepToChild(p, t, why);
        else if (c == '.')
            ok = stepToMember(p, t, why);
        else {
            why = std::string("unexpected '") + c + "' in target";
            ok = false;
        }
    }
    if (!ok) return std::nullopt;
    return t;
}

// ---- runner ---------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(Engine& engine) : engine_(engine) {
    // Records each message whether or not it is echoed, as the log expectations read log_. The
    // callback captures this, so the runner must unsubscribe before it goes away.
    logSub_ = Log::subscribe([this](const LogMessage& m) {
        log_.push_back({m.kind, m.text});
        if (echo_) {
            std::printf("%c %s\n", m.kind == LogKind::Log ? 'I' : (m.kind == LogKind::Warning ? 'W' : 'E'),
                        m.text.c_str());
            std::fflush(stdout);
        }
    });
}

ScenarioRunner::~ScenarioRunner() { Log::unsubscribe(logSub_); }

namespace {
// 4 shifted left by 20 is 4,194,304 bytes, or 4 MiB.
constexpr size_t kMaxScenarioBytes = 4u << 20;
}

int ScenarioRunner::runFile(const std::string& path) {
    std::string text, why;
    if (!readSmallFile(path, kMaxScenarioBytes, text, why)) {
        std::printf("ERROR cannot read scenario %s: %s\n", path.c_str(), why.c_str());
        // 2 means the file could not be read; runText returns 0 for a clean run and 1 if anything
        // failed.
        return 2;
    }
    return runText(text, path);
}

int ScenarioRunner::runText(const std::string& text, const std::string& name) {
    name_ = name;
    ScenarioCommands::runResetHooks();
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so reported numbers match those in the file.
        ++number;
        ScenarioLine line;
        line.number = number;
        line.text = raw;
        std::string err;
        // Set before tokenizing, because reporting a tokenizer error already reads the current
        // line. It points at a local, hence the reset after the loop.
        current_ = &line;
        ScenarioContext ctx(*this);
        if (!tokenizeScenarioLine(raw, line.words, err)) {
            ctx.error(err);
            continue;
        }
        if (line.words.empty()) continue;
        // "expect X" is one command name.
        if (line.words[0].text == "expect" && line.words.size() >= 2) {
            line.words[0].text = "expect " + line.words[1].text;
            // Removing the merged word makes the arguments start right after the name: "expect
            // field A.b 3" keeps two arguments. A lone "expect" is left alone and ends as an
            // unknown command.
            line.words.erase(line.words.begin() + 1);
        }
        // After a quit request no more frames run, but expectations can still be checked.
        runLine(line);
    }
    current_ = nullptr;
    // Errors are added to the failures in the printed summary, though they are counted separately.
    std::printf("%d passed, %d failed\n", passed_, failed_ + errors_);
    std::fflush(stdout);
    return (failed_ == 0 && errors_ == 0) ? 0 : 1;
}

bool ScenarioRunner::runLine(const ScenarioLine& line) {
    ScenarioContext ctx(*this);
    const ScenarioCommand* cmd = ScenarioCommands::find(line.words[0].text);
    if (!cmd) return ctx.error("unknown command " + line.words[0].text);
    // An exception from a handler becomes an error on this line, and runText, which ignores the
    // returned value, goes on with the next.
    try {
        return (*cmd)(ctx, line);
    } catch (const std::exception& e) {
        return ctx.error(std::string("command failed: ") + e.what());
    }
}

} // namespace ws
