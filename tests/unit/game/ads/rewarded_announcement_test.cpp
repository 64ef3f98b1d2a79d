// The reward announcement: subscribers in order, a duplicate called twice, one unsubscribe taking
// out one matching entry, and a receiver destroyed without unsubscribing passed by.
#include "game/ads/ad_network.h"
#include "tests/unit/support/engine_fixture.h"

namespace ws::test {
namespace {

// Shared record of the calls in the order they arrive. It is global because free functions, plain
// objects and components all write to it; SetUp empties it for each test.
std::vector<std::string> heard;

// A plain receiver outside the scene, told apart by its tag. It must outlive its entry or the next
// announcement, which is why the tests keep listeners as locals and TearDown resets the list.
struct Listener {
    std::string tag;
    void onReward(int value, const std::string& name) {
        heard.push_back(tag + ":" + std::to_string(value) + ":" + name);
    }
    // Same signature as onReward but another function, needed to show that a matching receiver
    // alone does not remove an entry.
    void other(int, const std::string&) { heard.push_back(tag + ":other"); }
};

void freeListener(int value, const std::string& name) {
    heard.push_back("free:" + std::to_string(value) + ":" + name);
}

// A receiver that belongs to a scene object, so its destruction can be noticed by the
// announcement, unlike that of a plain Listener.
class ListenerComponent : public Behaviour {
public:
    void onReward(int, const std::string& name) { heard.push_back("component:" + name); }
};

class RewardedAnnouncement : public EngineFixture {
public:
    void SetUp() override {
        EngineFixture::SetUp();
        AdNetwork::resetForNewRun();
        heard.clear();
    }
    void TearDown() override {
        AdNetwork::resetForNewRun();
        EngineFixture::TearDown();
    }
    using D = Rewarded_video_delegate;
    // The value is fixed at 1, which is why the expected lines read like a:1:name.
    static void announce(const std::string& name) { AdNetwork::Rewarded_Ad_Event_Announcements(1, name); }
};

using Lines = std::vector<std::string>;

TEST_F(RewardedAnnouncement, NoSubscriberNothingHappens) {
    announce("name");
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(AdNetwork::Rewarded_ad_Announcements.empty());
}

TEST_F(RewardedAnnouncement, SubscribersInOrderDuplicatesTwiceUnsubscribeOneMatch) {
    Listener a{"a"}, b{"b"};
    auto& ev = AdNetwork::Rewarded_ad_Announcements;
    ev += D::bind<&Listener::onReward>(a);
    ev += D::bind<&Listener::onReward>(b);
    ev += D(&freeListener);
    // A second entry for the same receiver and function: it is kept, not merged, and makes four
    // entries.
    ev += D::bind<&Listener::onReward>(a);
    announce("Rewarded");
    EXPECT_EQ(heard, (Lines{"a:1:Rewarded", "b:1:Rewarded", "free:1:Rewarded", "a:1:Rewarded"}));

    // Not a match: the same receiver with another operation, or another receiver.
    Listener c{"c"};
    ev -= D::bind<&Listener::other>(a);
    ev -= D::bind<&Listener::onReward>(c);
    EXPECT_EQ(ev.size(), 4u);

    heard.clear();
    // The list was a, b, free, a. Removing the last a leaves a, b, free; removing the first would
    // have left b, free, a and failed the check below.
    ev -= D::bind<&Listener::onReward>(a); // one of the two entries: the later one
    announce("name");
    EXPECT_EQ(heard, (Lines{"a:1:name", "b:1:name", "free:1:name"}));

    heard.clear();
    ev -= D::bind<&Listener::onReward>(a);
    ev -= D(&freeListener);
    // Removing an entry that is no longer there has no effect, and b still gets its call.
    ev -= D(&freeListener); // nothing left to remove
    announce("name");
    EXPECT_EQ(heard, (Lines{"b:1:name"}));
}

TEST_F(RewardedAnnouncement, SubscriberChangingTheListDuringAnAnnouncement) {
    // Takes itself out while the list is being called, the case where a loop over the live list
    // could skip the next entry.
    struct SelfRemoving {
        void onReward(int, const std::string&) {
            heard.push_back("self");
            AdNetwork::Rewarded_ad_Announcements -=
                Rewarded_video_delegate::bind<&SelfRemoving::onReward>(*this);
        }
    } self;
    Listener after{"after"};
    auto& ev = AdNetwork::Rewarded_ad_Announcements;
    ev += D::bind<&SelfRemoving::onReward>(self);
    ev += D::bind<&Listener::onReward>(after);
    announce("x");
    announce("y");
    // During x the listener behind the removed one is still called exactly once; during y only
    // that listener is left.
    EXPECT_EQ(heard, (Lines{"self", "after:1:x", "after:1:y"}));
}

TEST_F(RewardedAnnouncement, DestroyedComponentIsPassedByNotCalled) {
    registerEngineTypes();
    auto& obj = SceneObject::create("listener");
    auto& comp = obj.addComponent<ListenerComponent>();
    auto& ev = AdNetwork::Rewarded_ad_Announcements;
    ev += D::bind<&ListenerComponent::onReward>(comp);
    announce("one");
    // The object is announced to in both stages of its end: first marked as destroyed with its
    // memory still there, then released after a frame. Neither call may reach the component.
    SceneObject::destroy(obj);
    announce("two"); // destroyed but not yet released
    frames(1);
    announce("three");
    EXPECT_EQ(heard, (Lines{"component:one"}));
    EXPECT_EQ(ev.size(), 1u) << "the entry stays until its owner unsubscribes";
}

} // namespace
} // namespace ws::test
