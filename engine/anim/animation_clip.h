#pragma once
// Animation clips as data: keyframed tracks that drive a property of the animated object or of a
// child found by a relative path, plus timed events that send a message to the animated object.
//
// assets/anims/<name>.json:
//   { "length": 1.0,                       optional; defaults to the last key or event time
//     "wrap": "once" | "loop" | "clamp" | "pingPong",
//     "tracks": [ { "path": "Panel/Title", "property": "localPosition",
//                   "keys": [ { "t": 0, "v": [0, 0, 0] }, { "t": 1, "v": [0, 2, 0] } ] } ],
//     "events": [ { "t": 0.5, "message": "Load_Home" }, { "t": 1, "message": "Say", "arg": "hi" } ] }
//
// Values are numbers, booleans or arrays as wide as the property. Keys are interpolated linearly,
// except for stepped properties (such as "active"), which hold each key's value until the next.
// Properties come from the binding table below, so modules add their own (the UI adds its
// anchored position and alpha) without the sampler knowing about them.
#include "engine/core/registry.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ws {

using AnimValue = std::array<float, 4>;

// One animatable property: how many floats it takes and how to write and read it on an object.
struct AnimProperty {
    std::string name;
    int width = 1;
    bool stepped = false; // holds key values instead of interpolating (booleans, enums)
    std::function<void(SceneObject&, const AnimValue&)> write;
    std::function<AnimValue(const SceneObject&)> read;
};

class AnimProperties {
public:
    // Adds or replaces a property; returns its id.
    static int add(AnimProperty p);
    static int find(const std::string& name); // -1 when unknown
    static const AnimProperty& get(int id);
    // Transform and activity properties; called from registerAnimTypes().
    static void addBuiltins();
    // The id of the built-in "localRotation" (Euler degrees), -1 once replaced or before built.
    static int builtinRotation();
};

enum class WrapMode { Once, Loop, Clamp, PingPong };

struct AnimKey {
    float t = 0;
    AnimValue v{};
};

struct AnimTrack {
    std::string path; // "" is the animated object itself
    int property = -1;
    std::vector<AnimKey> keys; // sorted by time
};

struct AnimEvent {
    float t = 0;
    std::string message;
    nlohmann::json arg; // null: the message takes no argument
};

class AnimationClip : public Asset {
public:
    static const char* assetKind() { return "animationClip"; }

    float length = 0;
    WrapMode wrap = WrapMode::Once;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;

    const std::string& name() const { return assetName; }
    // Reads a clip document; on failure returns nullptr and names the track or key in `error`.
    static std::shared_ptr<AnimationClip> fromJson(const nlohmann::json& doc, const std::string& name,
                                                   std::string& error);
    // The clip's own time for a playing time under its wrap mode.
    float wrapTime(float time) const;
    // Value of one track at a clip time (already wrapped).
    AnimValue sample(const AnimTrack& track, float clipTime) const;
    // The same, told whether the track's property is stepped.
    AnimValue sample(const AnimTrack& track, float clipTime, bool stepped) const;
};

// Where each track of a clip writes, resolved once per animated object and clip and refreshed when
// a target is destroyed. Shared by the clip player and the animator.
class AnimPose;
class ClipBinding {
public:
    // Writes the clip's values at `clipTime` straight onto the objects.
    void apply(const AnimationClip& clip, SceneObject& root, float clipTime);
    // Adds the clip's values, weighted, to a pose that is written later.
    void addTo(AnimPose& pose, const AnimationClip& clip, SceneObject& root, float clipTime, float weight);
    SceneObject* target(const AnimationClip& clip, SceneObject& root, size_t track);

private:
    void bind(const AnimationClip& clip);
    const AnimationClip* clip_ = nullptr;
    std::vector<Handle<SceneObject>> targets_;
    std::vector<char> stepped_; // whether each track's property is stepped, looked up once per clip
};

// Blends several clips sampled with weights, then writes the result once. Stepped properties take
// the value of the heaviest contributor.
class AnimPose {
public:
    void clear() { entries_.clear(); }
    void add(SceneObject& target, int property, const AnimValue& v, float weight);
    void add(SceneObject& target, int property, bool stepped, const AnimValue& v, float weight);
    void write();

private:
    struct Entry {
        SceneObject* target;
        int property;
        bool stepped = false;
        AnimValue sum{};
        float weight = 0;
        float best = -1;
    };
    // The rotations written last time, in the order of that write: the same Euler angles make the
    // same quaternion, which is then set again without working it out anew.
    struct Written {
        SceneObject* target;
        AnimValue angles;
        Quat rotation;
    };
    std::vector<Entry> entries_;
    std::vector<Written> written_, spare_;
};

// Sends the messages of the events passed while the playing time (time since play, before
// wrapping) went from `prevTime` (exclusive) to `time` (inclusive), in order, to `receiver`.
// A negative prevTime includes events at 0. Looping and ping-pong clips fire once per pass.
void fireClipEvents(const AnimationClip& clip, float prevTime, float time, SceneObject& receiver);

void registerAnimationClipAssets();

} // namespace ws
