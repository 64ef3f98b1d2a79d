/*
 * Checks animation clips from JSON text to the values set on scene objects. The sampling and error
 * tests go through parse(), which yields either a clip or a message, and sampling then wraps the
 * time before it interpolates the keys. The two remaining tests go further: one lets a ClipBinding
 * push a sampled value through a property's setter, the other has an AnimPose write rotations.
 * They rely on the property table, which the fixture fills before a test body runs.
 */
#include "engine/anim/animation_clip.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace ws::test {
namespace {

class ClipTest : public ::testing::Test {
public:
    // Runs before each test, so within one process the built-ins are added repeatedly to the same
    // static table.
    void SetUp() override { AnimProperties::addBuiltins(); }
    // The text must be valid JSON, since nlohmann's parse throws on a syntax error. That leaves
    // `error` to carry the faults fromJson finds in well-formed JSON.
    static std::shared_ptr<AnimationClip> parse(const std::string& text, std::string& error) {
        return AnimationClip::fromJson(nlohmann::json::parse(text), "test", error);
    }
};

TEST_F(ClipTest, SamplingFollowsKeysAndWrapModes) {
    struct Case {
        const char* what;
        std::string clip;
        float time;
        AnimValue expected;
    };
    // A printf format: the only percent sign is the %s that with() replaces by the wrap mode, so
    // any further one added here must be doubled.
    const char* ramp = R"({"wrap": "%s", "tracks": [{"property": "localPosition",
                          "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 2, "v": [4, 2, -2]}]}]})";
    auto with = [&](const char* wrap) {
        char buf[512];
        std::snprintf(buf, sizeof buf, ramp, wrap);
        return std::string(buf);
    };
    const char* late =
        R"({"tracks": [{"property": "localScale.x", "keys": [{"t": 1, "v": 3}, {"t": 2, "v": 5}]}]})";
    const char* stepped =
        R"({"tracks": [{"property": "active", "keys": [{"t": 0, "v": false}, {"t": 1, "v": true}]}]})";
    // The length of 4 outlasts the last key at 2. Time 3 therefore holds the value 2, while time 5
    // wraps to 1 and gives 1.
    const char* longer = R"({"wrap": "loop", "length": 4, "tracks": [{"property": "localPosition.x",
                            "keys": [{"t": 0, "v": 0}, {"t": 2, "v": 2}]}]})";
    const char* unsorted = R"({"tracks": [{"property": "localPosition.z",
                              "keys": [{"t": 2, "v": 8}, {"t": 0, "v": 0}]}]})";
    // On the ramp, which is 2 long, loop takes 9.0 to 1.0, half way, hence {2, 1, -1}. pingPong
    // has a period of 4: 3.5 is on the way back at 4 - 3.5 = 0.5, and 4.5 is 0.5 into the next
    // pass. Narrower properties leave the unused components of `expected` at 0.
    std::vector<Case> cases = {
        {"between keys: linear", with("once"), 0.5f, {1, 0.5f, -0.5f, 0}},
        {"on a key", with("once"), 2.0f, {4, 2, -2, 0}},
        {"once: past the end holds the last key", with("once"), 7.0f, {4, 2, -2, 0}},
        {"clamp: past the end holds the last key", with("clamp"), 50.0f, {4, 2, -2, 0}},
        {"loop: wraps to the start", with("loop"), 2.5f, {1, 0.5f, -0.5f, 0}},
        {"loop: several passes", with("loop"), 9.0f, {2, 1, -1, 0}},
        {"pingPong: comes back", with("pingPong"), 3.5f, {1, 0.5f, -0.5f, 0}},
        {"pingPong: second pass forward", with("pingPong"), 4.5f, {1, 0.5f, -0.5f, 0}},
        {"before the first key holds it", late, 0.5f, {3, 0, 0, 0}},
        {"between later keys", late, 1.25f, {3.5f, 0, 0, 0}},
        {"stepped: holds until the next key", stepped, 0.99f, {0, 0, 0, 0}},
        {"stepped: takes the key at its time", stepped, 1.0f, {1, 0, 0, 0}},
        {"explicit length: holds after the keys, then loops", longer, 3.0f, {2, 0, 0, 0}},
        {"explicit length: wraps at the length, not at the last key", longer, 5.0f, {1, 0, 0, 0}},
        {"keys are sorted on load", unsorted, 1.0f, {4, 0, 0, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        auto clip = parse(c.clip, error);
        // Must be an ASSERT, because the clip is dereferenced right below.
        ASSERT_TRUE(clip) << error;
        // sample() is given time that wrapTime() has already brought into the clip; the raw case
        // time, such as 50, never reaches it directly.
        AnimValue v = clip->sample(clip->tracks[0], clip->wrapTime(c.time));
        // Only the components the property has are compared, for example one for localScale.x and
        // three for localPosition.
        int width = AnimProperties::get(clip->tracks[0].property).width;
        for (int i = 0; i < width; ++i)
            EXPECT_NEAR(v[size_t(i)], c.expected[size_t(i)], 1e-5f) << "component " << i;
    }
}

TEST_F(ClipTest, BadClipsNameTheirFault) {
    struct Case {
        const char* clip;
        const char* error;
    };
    // Each clip has one fault in otherwise plausible JSON. 1e39 is a valid double but lies above
    // the largest float, about 3.4e38, so it has to be refused rather than become infinity.
    for (const Case& c : {
             Case{R"({"tracks": [{"property": "colour", "keys": [{"t": 0, "v": 1}]}]})",
                  "track 0: unknown property \"colour\""},
             Case{R"({"tracks": [{"property": "localPosition", "keys": [{"t": 0, "v": [1, 2]}]}]})",
                  "track 0 key 0: expected 3 numbers"},
             Case{R"({"tracks": [{"property": "active", "keys": [{"t": 0, "v": true}, {"v": false}]}]})",
                  "track 0 key 1: needs a time \"t\""},
             Case{R"({"tracks": [{"property": "active", "keys": [{"t": -1, "v": true}]}]})",
                  "track 0 key 0: time must be a finite number >= 0"},
             Case{R"({"tracks": [{"property": "active", "keys": []}]})", "track 0: needs at least one key"},
             Case{R"({"wrap": "bounce"})", "unknown wrap \"bounce\" (once, loop, clamp, pingPong)"},
             Case{R"({"events": [{"t": 1}]})", "event 0: needs a \"message\""},
             // Members of the wrong type, and numbers no float holds.
             Case{R"({"wrap": 3})", "\"wrap\": expected a string"},
             Case{R"({"tracks": {}})", "\"tracks\": expected a list"},
             Case{R"({"tracks": [{"property": 1, "keys": [{"t": 0, "v": 1}]}]})",
                  "\"property\": expected a string"},
             Case{R"({"tracks": [{"property": "active", "keys": [{"t": 1e300, "v": 1}]}]})",
                  "\"t\": 1e+300 is out of range"},
             Case{R"({"tracks": [{"property": "localPosition", "keys": [{"t": 0, "v": [1, 1e39, 0]}]}]})",
                  "\"v\": 1e+39 is out of range"},
             Case{R"({"length": 1e300})", "\"length\": 1e+300 is out of range"},
             Case{R"([1])", "a clip is a JSON object"},
         }) {
        // Fresh for each case, so a message left by the case before cannot satisfy the comparison.
        std::string error;
        EXPECT_FALSE(parse(c.clip, error)) << c.clip;
        // The whole message is compared, so rewording an error in the loader means changing it
        // here too.
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(ClipTest, NewPropertiesPlugIntoTheTableWithoutTheSampler) {
    // As the UI module does for anchored positions and alpha.
    static float alpha = -1;
    AnimProperties::add({"testAlpha", 1, false, [](SceneObject&, const AnimValue& v) { alpha = v[0]; },
                         [](const SceneObject&) {
                             return AnimValue{alpha, 0, 0, 0};
                         }});
    std::string error;
    auto clip = parse(
        R"({"tracks": [{"property": "testAlpha", "keys": [{"t": 0, "v": 0}, {"t": 1, "v": 1}]}]})", error);
    ASSERT_TRUE(clip) << error;
    auto o = std::make_shared<SceneObject>("o");
    ClipBinding binding;
    // A quarter of the way from 0 to 1 gives 0.25, which can reach `alpha` only through the setter
    // registered above.
    binding.apply(*clip, *o, 0.25f);
    EXPECT_FLOAT_EQ(alpha, 0.25f);
}

// A blended pose sets each rotation to the quaternion of its angles every frame, whether the
// angles repeat (on the same object or after a change of order), change, or the object was turned
// by something else in between.
TEST_F(ClipTest, PoseRotationsAreTheirAnglesEveryFrame) {
    // These pointers own the objects; the frames hold raw pointers to them, so both must live
    // until the loop ends.
    auto a = std::make_shared<SceneObject>("a"), b = std::make_shared<SceneObject>("b");
    const int rotation = AnimProperties::find("localRotation");
    ASSERT_GE(rotation, 0);
    struct Frame {
        const char* what;
        std::vector<std::pair<SceneObject*, Vec3>> writes; // in pose order
        std::function<void()> before;
    };
    // The frames run in order and each builds on the one before. In "each the other's angles" the
    // first write is again {0, 20, 30}, but for a instead of b, so reusing a result by its place
    // in the pose and its angles alone would leave a wrong.
    const Frame frames[] = {
        {"first", {{a.get(), {10, 0, 0}}, {b.get(), {0, 20, 30}}}, {}},
        {"the same again", {{a.get(), {10, 0, 0}}, {b.get(), {0, 20, 30}}}, {}},
        {"turned by something else",
         {{a.get(), {10, 0, 0}}, {b.get(), {0, 20, 30}}},
         [&] {
             // The pose then asks for the same {10, 0, 0} as in the frame before. Skipping the
             // write because the angles did not change would leave the object at 90 degrees.
             a->transform().setLocalRotation(quatFromEuler({0, 90, 0}));
         }},
        {"one changed", {{a.get(), {11, 0, 0}}, {b.get(), {0, 20, 30}}}, {}},
        {"order swapped", {{b.get(), {0, 20, 30}}, {a.get(), {11, 0, 0}}}, {}},
        {"each the other's angles", {{a.get(), {0, 20, 30}}, {b.get(), {11, 0, 0}}}, {}},
        {"one left out", {{b.get(), {11, 0, 0}}}, {}},
    };
    // One pose serves all frames, so whatever it keeps between writes is put to the test. A new
    // pose per frame would hide such mistakes.
    AnimPose pose;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        // An empty std::function tests false, and calling it would throw.
        if (f.before) f.before();
        for (auto& [o, angles] : f.writes) pose.add(*o, rotation, {angles.x, angles.y, angles.z, 0}, 1.0f);
        pose.write();
        for (auto& [o, angles] : f.writes) {
            const Quat want = quatFromEuler(angles), got = o->transform().localRotation();
            // Compares bits, without tolerance: even 0.0 against -0.0 would fail. The stored
            // rotation must be exactly what quatFromEuler returns.
            EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << o->name();
        }
    }
}

} // namespace
} // namespace ws::test
