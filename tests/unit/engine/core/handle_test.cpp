// Handles read as empty once their target is destroyed or no owner holds it any more, whichever
// way they were made (from the owner, copied, converted to a base), and never touch a freed target.
#include "engine/core/handle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ws::test {
namespace {

struct Target {
    virtual ~Target() = default;
    bool isDestroyed() const { return destroyed; }
    bool destroyed = false;
    int value = 7;
};

// A second base in front of Target, so that converting a handle moves the address.
struct Padding {
    virtual ~Padding() = default;
    long pad[4] = {};
};
struct Derived : Padding, Target {};

TEST(HandleTest, ReadsAsEmptyOnceItsTargetIsDestroyedFreedOrReset) {
    struct Case {
        const char* what;
        std::function<void(std::shared_ptr<Derived>&, Handle<Target>&)> after;
        bool empty;
    };
    const Case cases[] = {
        {"left alone", [](auto&, auto&) {}, false},
        {"destroyed", [](auto& owner, auto&) { owner->destroyed = true; }, true},
        // Freed: reading it must not touch the target (the sanitizer build catches a read).
        {"last owner dropped", [](auto& owner, auto&) { owner.reset(); }, true},
        {"reset", [](auto&, auto& h) { h.reset(); }, true},
        {"copied, then the target destroyed",
         [](auto& owner, auto& h) {
             Handle<Target> copy = h;
             h = Handle<Target>();
             owner->destroyed = true;
             h = copy;
         },
         true},
        {"copied, then the last owner dropped",
         [](auto& owner, auto& h) {
             Handle<Target> copy = h;
             owner.reset();
             h = copy;
         },
         true},
    };
    for (const Case& c : cases) {
        for (bool converted : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (converted ? ", converted to its base" : ", from its owner"));
            auto owner = std::make_shared<Derived>();
            Target* const expect = owner.get();
            Handle<Target> h = converted ? Handle<Target>(Handle<Derived>(owner))
                                         : Handle<Target>(std::static_pointer_cast<Target>(owner));
            ASSERT_EQ(h.get(), expect);
            c.after(owner, h);
            if (c.empty) {
                EXPECT_EQ(h.get(), nullptr);
                EXPECT_FALSE(h);
            } else {
                ASSERT_EQ(h.get(), expect);
                EXPECT_EQ(h->value, 7);
                EXPECT_TRUE(h == expect);
            }
        }
    }
}

} // namespace
} // namespace ws::test
