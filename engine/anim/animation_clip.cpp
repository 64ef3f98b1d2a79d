/*
 * Loads keyframe clips from JSON, samples them and writes the values to scene objects. A table
 * maps property names to ids with read and write functions; tracks store the id, so a property
 * must be registered before a clip that uses it is loaded. ClipBinding finds and remembers the
 * object of each track, then either writes samples directly or adds them with a weight to an
 * AnimPose, which blends them and writes the result. Events are sent separately, for the stretch
 * of time between two steps.
 */
#include "engine/anim/animation_clip.h"

#include "engine/core/json_file.h"
#include "engine/log/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace ws {

// ---- property table -------------------------------------------------------------------------

namespace {
// A property's id is its index here, so entries are appended or replaced in place and never
// removed. The local static is built on first use.
std::vector<AnimProperty>& propertyTable() {
    static std::vector<AnimProperty> t;
    return t;
}
// Id of the built-in localRotation, or -1 before it is registered or once another property has
// taken its name. AnimPose::write reads it to decide where its shortcut for unchanged angles
// applies.
int g_builtinRotation = -1;

AnimValue fromVec3(const Vec3& v) { return {v.x, v.y, v.z, 0}; }
Vec3 toVec3(const AnimValue& v) { return {v[0], v[1], v[2]}; }

// One axis of a vector property, so a clip can move a panel along x alone.
using Vec3Get = const Vec3& (Transform::*)() const;
using Vec3Set = void (Transform::*)(const Vec3&);
// The writer copies the whole vector, changes one component and sets it back, so the other two
// axes keep whatever code or another track gave them.
void addAxis(const std::string& base, int axis, Vec3Get get, Vec3Set set) {
    static const char* names[] = {".x", ".y", ".z"};
    AnimProperties::add({base + names[axis], 1, false,
                         [get, set, axis](SceneObject& o, const AnimValue& v) {
                             Vec3 value = (o.transform().*get)();
                             value[axis] = v[0];
                             (o.transform().*set)(value);
                         },
                         [get, axis](const SceneObject& o) {
                             return AnimValue{(o.transform().*get)()[axis], 0, 0, 0};
                         }});
}
} // namespace

// Registering a known name replaces the entry but keeps its id, so tracks loaded earlier stay
// valid and use the new functions.
int AnimProperties::add(AnimProperty p) {
    auto& t = propertyTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].name == p.name) {
            // The replacement has its own writer, which the rotation shortcut in AnimPose::write
            // would bypass.
            if (int(i) == g_builtinRotation) g_builtinRotation = -1;
            t[i] = std::move(p);
            return int(i);
        }
    t.push_back(std::move(p));
    return int(t.size() - 1);
}

int AnimProperties::find(const std::string& name) {
    auto& t = propertyTable();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name) return int(i);
    return -1;
}

// at() throws for an id outside the table; -1 from find becomes a huge index and throws as well.
const AnimProperty& AnimProperties::get(int id) { return propertyTable().at(size_t(id)); }

int AnimProperties::builtinRotation() { return g_builtinRotation; }

void AnimProperties::addBuiltins() {
    add({"localPosition", 3, false,
         [](SceneObject& o, const AnimValue& v) { o.transform().setLocalPosition(toVec3(v)); },
         [](const SceneObject& o) { return fromVec3(o.transform().localPosition()); }});
    // Euler degrees, interpolated per axis, as a designer keys a turn of more than 180 degrees.
    const int rotation =
        add({"localRotation", 3, false,
             [](SceneObject& o, const AnimValue& v) { o.transform().setLocalEulerAngles(toVec3(v)); },
             [](const SceneObject& o) { return fromVec3(o.transform().localEulerAngles()); }});
    // Must follow the add above: on a second call that add replaces the entry and resets the
    // marker to -1.
    g_builtinRotation = rotation;
    add({"localScale", 3, false,
         [](SceneObject& o, const AnimValue& v) { o.transform().setLocalScale(toVec3(v)); },
         [](const SceneObject& o) { return fromVec3(o.transform().localScale()); }});
    for (int a = 0; a < 3; ++a) {
        addAxis("localPosition", a, &Transform::localPosition, &Transform::setLocalPosition);
        addAxis("localScale", a, &Transform::localScale, &Transform::setLocalScale);
    }
    add({"active", 1, true,
         [](SceneObject& o, const AnimValue& v) {
             bool on = v[0] >= 0.5f;
             // Animation writes this on every step, so setActive is called only when the state
             // really changes.
             if (o.activeSelf() != on) o.setActive(on);
         },
         [](const SceneObject& o) {
             return AnimValue{o.activeSelf() ? 1.f : 0.f, 0, 0, 0};
         }});
}

// ---- clips ----------------------------------------------------------------------------------

namespace {
// Reads a number, a boolean (stored as 1 or 0) or an array of exactly width numbers. Components
// beyond the width stay 0. The comma form of the returns sets error and returns the failure value
// in one statement, as the readers below do too.
bool readValue(const nlohmann::json& j, int width, AnimValue& out, std::string& error) {
    out = {};
    if (j.is_boolean()) {
        if (width != 1) return error = "expected " + std::to_string(width) + " numbers", false;
        out[0] = j.get<bool>() ? 1.f : 0.f;
        return true;
    }
    if (j.is_number()) {
        if (width != 1) return error = "expected " + std::to_string(width) + " numbers", false;
        out[0] = jsonFloat(j, "v");
        return true;
    }
    if (j.is_array() && int(j.size()) == width) {
        for (int i = 0; i < width; ++i) {
            if (!j[size_t(i)].is_number()) return error = "expected numbers", false;
            out[size_t(i)] = jsonFloat(j[size_t(i)], "v");
        }
        return true;
    }
    return error = "expected " +
                   (width == 1 ? std::string("a number or boolean") : std::to_string(width) + " numbers"),
           false;
}

bool readTime(const nlohmann::json& j, float& t, std::string& error) {
    if (!j.is_object() || !j.contains("t") || !j["t"].is_number()) return error = "needs a time \"t\"", false;
    t = jsonFloat(j["t"], "t");
    // A NaN would break the ordering that the sort and the search in sample depend on.
    if (!std::isfinite(t) || t < 0) return error = "time must be a finite number >= 0", false;
    return true;
}
} // namespace

namespace {
std::shared_ptr<AnimationClip> readClip(const nlohmann::json& doc, const std::string& name,
                                        std::string& error) {
    if (!doc.is_object()) return error = "a clip is a JSON object", nullptr;
    auto clip = std::make_shared<AnimationClip>();
    clip->assetName = name;
    std::string wrap = jsonMember(doc, "wrap", std::string("once"));
    if (wrap == "once")
        clip->wrap = WrapMode::Once;
    else if (wrap == "loop")
        clip->wrap = WrapMode::Loop;
    else if (wrap == "clamp")
        clip->wrap = WrapMode::Clamp;
    else if (wrap == "pingPong")
        clip->wrap = WrapMode::PingPong;
    else
        return error = "unknown wrap \"" + wrap + "\" (once, loop, clamp, pingPong)", nullptr;

    // The latest key or event time so far, which becomes the clip's length when the document gives
    // none.
    float last = 0;
    const auto tracks = jsonList(doc, "tracks");
    if (!tracks.is_array()) return error = "\"tracks\" must be a list", nullptr;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const auto& tj = tracks[i];
        std::string where = "track " + std::to_string(i);
        if (!tj.is_object()) return error = where + ": expected an object", nullptr;
        AnimTrack tr;
        tr.path = jsonMember(tj, "path", std::string());
        std::string prop = jsonMember(tj, "property", std::string());
        tr.property = AnimProperties::find(prop);
        if (tr.property < 0) return error = where + ": unknown property \"" + prop + "\"", nullptr;
        int width = AnimProperties::get(tr.property).width;
        const auto keys = jsonList(tj, "keys");
        if (!keys.is_array() || keys.empty()) return error = where + ": needs at least one key", nullptr;
        for (size_t k = 0; k < keys.size(); ++k) {
            AnimKey key;
            std::string why;
            // readTime goes first because it refuses a key that is not an object, on which value()
            // would throw and lose the track and key numbers. A missing "v" arrives as null and is
            // refused by readValue.
            if (!readTime(keys[k], key.t, why) ||
                !readValue(keys[k].value("v", nlohmann::json()), width, key.v, why))
                return error = where + " key " + std::to_string(k) + ": " + why, nullptr;
            tr.keys.push_back(key);
        }
        // Stable, so keys with equal times keep their file order and can form a jump: with values
        // 5 and then 9 both at t = 1 and a later key at 2, the track runs up to 5 and continues
        // from 9 at exactly 1.
        std::stable_sort(tr.keys.begin(), tr.keys.end(), [](auto& a, auto& b) { return a.t < b.t; });
        last = std::max(last, tr.keys.back().t);
        clip->tracks.push_back(std::move(tr));
    }
    const auto events = jsonList(doc, "events");
    if (!events.is_array()) return error = "\"events\" must be a list", nullptr;
    for (size_t i = 0; i < events.size(); ++i) {
        AnimEvent ev;
        std::string why;
        std::string where = "event " + std::to_string(i);
        if (!readTime(events[i], ev.t, why)) return error = where + ": " + why, nullptr;
        if (!events[i].contains("message") || !events[i]["message"].is_string())
            return error = where + ": needs a \"message\"", nullptr;
        ev.message = events[i]["message"].get<std::string>();
        ev.arg = events[i].value("arg", nlohmann::json());
        last = std::max(last, ev.t);
        clip->events.push_back(std::move(ev));
    }
    std::stable_sort(clip->events.begin(), clip->events.end(), [](auto& a, auto& b) { return a.t < b.t; });
    // An explicit length may differ from the last key. With the last key at 1 and length 2, a loop
    // holds the final value for a second before it restarts; a shorter length cuts off later keys
    // and events.
    if (doc.contains("length")) {
        clip->length = jsonFloat(doc["length"], "length");
        if (clip->length < 0) return error = "\"length\" must be a number >= 0", nullptr;
    } else {
        clip->length = last;
    }
    return clip;
}
} // namespace

std::shared_ptr<AnimationClip> AnimationClip::fromJson(const nlohmann::json& doc, const std::string& name,
                                                       std::string& error) {
    // Members of the wrong type rise as exceptions from the readers' helpers; they are refusals too.
    try {
        return readClip(doc, name, error);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

float AnimationClip::wrapTime(float time) const {
    // Also keeps fmod below from dividing by zero.
    if (length <= 0) return 0;
    switch (wrap) {
    case WrapMode::Loop: {
        float t = std::fmod(time, length);
        // fmod keeps the sign of time: for length 2, -0.5 stays -0.5 and is moved to 1.5.
        return t < 0 ? t + length : t;
    }
    case WrapMode::PingPong: {
        // A full cycle is there and back. For length 2, time 3 is on the way back and gives 4 - 3
        // = 1, and time 5 gives 1 on the next way out.
        float t = std::fmod(time, 2 * length);
        if (t < 0) t += 2 * length;
        return t <= length ? t : 2 * length - t;
    }
    default: return std::clamp(time, 0.f, length);
    }
}

AnimValue AnimationClip::sample(const AnimTrack& track, float t) const {
    const auto& k = track.keys;
    // At or beyond the ends the value is a key's own, so the table lookup is skipped; the false is
    // not read on those paths.
    if (k.empty() || t <= k.front().t || t >= k.back().t) return sample(track, t, false);
    return sample(track, t, AnimProperties::get(track.property).stepped);
}

AnimValue AnimationClip::sample(const AnimTrack& track, float t, bool stepped) const {
    const auto& k = track.keys;
    if (k.empty()) return {};
    if (t <= k.front().t) return k.front().v;
    if (t >= k.back().t) return k.back().v;
    // Finds the first key later than t. The checks above put t strictly between the first and last
    // key, so hi is neither begin nor end and hi - 1 exists. For keys at 0, 1 and 3 and t = 2, lo
    // is 1, hi is 3 and u is 0.5.
    auto hi = std::upper_bound(k.begin(), k.end(), t, [](float x, const AnimKey& key) { return x < key.t; });
    auto lo = hi - 1;
    if (stepped || hi->t <= lo->t) return lo->v;
    float u = (t - lo->t) / (hi->t - lo->t);
    AnimValue out;
    for (size_t i = 0; i < out.size(); ++i) out[i] = lo->v[i] + (hi->v[i] - lo->v[i]) * u;
    return out;
}

// ---- binding and blending -------------------------------------------------------------------

void ClipBinding::bind(const AnimationClip& clip) {
    clip_ = &clip;
    // Empty handles make target() look each object up again when it is next needed.
    targets_.assign(clip.tracks.size(), {});
    stepped_.clear();
    for (auto& tr : clip.tracks) stepped_.push_back(AnimProperties::get(tr.property).stepped);
}

SceneObject* ClipBinding::target(const AnimationClip& clip, SceneObject& root, size_t track) {
    // Binding also fills stepped_, so apply and addTo must call target() before they read
    // stepped_[i].
    if (clip_ != &clip) bind(clip);
    // When the handle yields nothing the path is searched again on each call, so a child added
    // later is picked up. An object once found stays bound while its handle resolves, even if its
    // path changes.
    if (SceneObject* o = targets_[track].get()) return o;
    // A missing child is not an error: the clip simply has nothing to move there.
    const std::string& path = clip.tracks[track].path;
    SceneObject* o = path.empty() ? &root : root.findChild(path);
    targets_[track] = o ? o->handle() : Handle<SceneObject>();
    return o;
}

void ClipBinding::apply(const AnimationClip& clip, SceneObject& root, float clipTime) {
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        SceneObject* o = target(clip, root, i);
        if (!o || o->isDestroyed()) continue;
        AnimProperties::get(clip.tracks[i].property)
            .write(*o, clip.sample(clip.tracks[i], clipTime, stepped_[i] != 0));
    }
}

void ClipBinding::addTo(AnimPose& pose, const AnimationClip& clip, SceneObject& root, float clipTime,
                        float weight) {
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        SceneObject* o = target(clip, root, i);
        if (!o || o->isDestroyed()) continue;
        const bool stepped = stepped_[i] != 0;
        pose.add(*o, clip.tracks[i].property, stepped, clip.sample(clip.tracks[i], clipTime, stepped), weight);
    }
}

void AnimPose::add(SceneObject& target, int property, const AnimValue& v, float weight) {
    add(target, property, AnimProperties::get(property).stepped, v, weight);
}

// Keeps one entry for each pair of object and property, so several clips that move the same thing
// meet in one sum.
void AnimPose::add(SceneObject& target, int property, bool stepped, const AnimValue& v, float weight) {
    Entry* e = nullptr;
    for (auto& x : entries_)
        if (x.target == &target && x.property == property) e = &x;
    if (!e) e = &entries_.emplace_back(Entry{&target, property, stepped});
    if (stepped) {
        // Stepped values cannot be averaged, so the largest weight wins; on a tie the one added
        // first stays.
        if (weight > e->best) {
            e->best = weight;
            e->sum = v;
        }
    } else {
        for (size_t i = 0; i < v.size(); ++i) e->sum[i] += v[i] * weight;
    }
    e->weight += weight;
}

void AnimPose::write() {
    // Taken out first: a write may start other animation (an object switched on). The list's
    // storage goes back for the next frame unless something was added meanwhile.
    std::vector<Entry> entries;
    entries.swap(entries_);
    const int rotation = AnimProperties::builtinRotation();
    // Taken out too, for the same reason; each list keeps its storage.
    std::vector<Written> last, now;
    last.swap(written_);
    now.swap(spare_);
    now.clear();
    for (auto& e : entries) {
        // With no weight there is nothing to blend and the division below would be by zero, so the
        // property is left as it is.
        if (e.weight <= 0 || e.target->isDestroyed()) continue;
        const auto& prop = AnimProperties::get(e.property);
        AnimValue v = e.sum;
        // Dividing by the total means weights need not add up to 1: a value of 2 at 0.25 and 6 at
        // 0.75 gives 5, and a lone 4 at 0.5 gives 2 / 0.5 = 4.
        if (!prop.stepped)
            for (auto& x : v) x /= e.weight;
        // Only the built-in rotation goes on below, where the stored quaternion saves converting
        // angles that have not changed.
        if (e.property != rotation || rotation < 0) {
            prop.write(*e.target, v);
            continue;
        }
        // The rotation written at this place last time, if it was this object's with these angles.
        const size_t at = now.size();
        // Rotations are matched by their place in the list. If one drops out, those after it
        // shift, miss once and are converted again. Comparing bytes is enough, since a false
        // mismatch only costs a conversion.
        const bool same =
            at < last.size() && last[at].target == e.target && std::memcmp(&last[at].angles, &v, sizeof v) == 0;
        Transform& t = e.target->transform();
        // Still written when the angles are the same, because other code may have turned the
        // object since.
        if (same)
            t.setLocalRotation(last[at].rotation);
        else
            prop.write(*e.target, v);
        // Read back after the write, so the stored quaternion is the one the transform holds for
        // these angles.
        now.push_back({e.target, v, t.localRotation()});
    }
    // This call's rotations become the ones to compare with next time. The older list goes to
    // spare_ uncleared, as the next write clears it before use.
    written_.swap(now);
    spare_.swap(last);
    entries.clear();
    if (entries_.empty()) entries_.swap(entries);
}

// ---- events ---------------------------------------------------------------------------------

void fireClipEvents(const AnimationClip& clip, float prevTime, float time, SceneObject& receiver) {
    // The span excludes prevTime and includes time, so steps that follow each other do not send an
    // event on their border twice, and a step of zero length sends nothing.
    if (clip.events.empty() || time <= prevTime) return;
    auto send = [&](const AnimEvent& ev) {
        // An earlier event of the same step may have destroyed the receiver.
        if (receiver.isDestroyed()) return;
        int n = ev.arg.is_null() ? receiver.sendMessage(ev.message) : receiver.sendMessage(ev.message, ev.arg);
        if (n == 0)
            logError("animation event {} of clip {}: no receiver on {}", ev.message, clip.name(),
                     receiver.path());
    };
    const float len = clip.length;
    bool cycles = (clip.wrap == WrapMode::Loop || clip.wrap == WrapMode::PingPong) && len > 0;
    if (!cycles) {
        for (auto& ev : clip.events)
            if (ev.t > prevTime && ev.t <= time && ev.t <= len) send(ev);
        return;
    }
    // A clip just started passes -1, which would otherwise count as a pass before the first.
    long first = long(std::floor(std::max(prevTime, 0.f) / len));
    long last = long(std::floor(time / len));
    // A huge step over a tiny clip would fire without end; a few passes are plenty.
    first = std::max(first, last - 16);
    for (long c = first; c <= last; ++c) {
        // Even passes run forwards and odd ones back, matching wrapTime.
        bool backwards = clip.wrap == WrapMode::PingPong && (c % 2) != 0;
        const float base = float(c) * len;
        auto fire = [&](const AnimEvent& ev) {
            // The event's time on the unwrapped clock. For length 2 and an event at 0.5, pass 1
            // puts it at 2.5 in a loop and at 2 + 1.5 = 3.5 in a ping-pong, so a loop's step from
            // 1.9 to 2.6 sends it once.
            float at = base + (backwards ? len - ev.t : ev.t);
            if (at > prevTime && at <= time) send(ev);
        };
        // On the way back later events come first, so walking in reverse keeps the sending order
        // that of time.
        if (backwards)
            for (auto it = clip.events.rbegin(); it != clip.events.rend(); ++it) fire(*it);
        else
            for (auto& ev : clip.events) fire(ev);
    }
}

void registerAnimationClipAssets() {
    Assets::registerKind(AnimationClip::assetKind(), [](const std::string& name, std::string& error) {
        std::string file = Assets::path("anims/" + name + ".json");
        std::error_code ec;
        // With the error code exists() does not throw; a path that cannot be examined is reported
        // as not found.
        if (!std::filesystem::exists(file, ec))
            return error = "animation clip \"" + name + "\" not found (" + file + ")", std::shared_ptr<Asset>();
        nlohmann::json doc;
        if (!readJsonFile(file, doc, error)) return std::shared_ptr<Asset>();
        auto clip = AnimationClip::fromJson(doc, name, error);
        if (!clip) error = file + ": " + error;
        // A null clip stays null through the cast, with error already set. The cast also gives all
        // returns the one type the lambda needs.
        return std::static_pointer_cast<Asset>(clip);
    });
}

} // namespace ws
