#pragma once
// An engine whose assets come from tests/data, so the clips and controllers under
// tests/data/anims are found by name.
#include "engine/anim/anim_module.h"
#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {

class AnimFixture : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        savedRoot_ = Assets::root();
        Assets::setRoot(WS_TEST_DATA_DIR);
    }
    void TearDown() override {
        Assets::setRoot(savedRoot_);
        EngineFixture::TearDown();
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = engine->activeScene().findPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }

private:
    std::string savedRoot_;
};

} // namespace ws::test
