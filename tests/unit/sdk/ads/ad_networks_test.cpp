// Each network's calls and the events they bring, in order, delivered only at frame step 1.
#include "engine/audio/audio.h"
#include "sdk/ads/audience.h"
#include "sdk/ads/mediation.h"
#include "sdk/ads/mobile_ads.h"
#include "sdk/ads/video_ads.h"
#include "tests/unit/sdk/ads/ad_sdk_fixture.h"

namespace ws::test {
namespace {

using Events = std::vector<std::string>;

// Loads here pass the same request where its content does not matter. Nothing is sent until an ad
// object's loadAd() takes it.
mobileads::AdRequest testRequest() {
    return mobileads::AdRequest::Builder()
        .addTestDevice(mobileads::kSimulatorTestDevice)
        .addKeyword("game")
        .build();
}

// Plays the part of the network or the player: it pushes one ad format into a state. The simulator
// writes its reason for a refusal to why, which becomes the failure message. ASSERT_TRUE returns
// from this helper only, so a refused drive marks the test as failed but the test body still goes
// on.
void drive(const std::string& net, const std::string& fmt, const std::string& state,
           std::vector<std::string> args = {}) {
    std::string why;
    ASSERT_TRUE(adsim::drive(net, fmt, state, args, why)) << why;
}

// The helpers below turn SDK callbacks into strings in the journal that the fixture owns. They
// subscribe but do not clear, so expected lists grow through a test unless it calls
// events.clear(). The handlers capture this and must not fire after the fixture is gone.
class AdNetworks : public AdSdkFixture {
public:
    // Returns the ad with its handlers attached but not yet loaded, so the caller chooses when
    // loadAd() starts and cannot miss an early event.
    std::shared_ptr<mobileads::InterstitialAd> admobInterstitial() {
        auto ad = mobileads::InterstitialAd::create("unit-2");
        ad->onAdLoaded.subscribe(note("loaded"));
        ad->onAdFailedToLoad.subscribe(
            [this](const mobileads::LoadError& e) { events.push_back("failed: " + e.message); });
        ad->onAdOpening.subscribe(note("opening"));
        ad->onAdClosed.subscribe(note("closed"));
        ad->onAdLeftApplication.subscribe(note("left application"));
        return ad;
    }
    void subscribeRewardedService() {
        auto& rv = mobileads::RewardedVideoService::instance();
        rv.onAdLoaded.subscribe(note("loaded"));
        rv.onAdOpening.subscribe(note("opening"));
        rv.onAdStarted.subscribe(note("started"));
        // The amount is cast to int before printing, so the journal reads "rewarded 10 coins" and
        // not a number with decimals. A fractional reward would lose its fraction here.
        rv.onAdRewarded.subscribe([this](const mobileads::Reward& r) {
            events.push_back("rewarded " + std::to_string(static_cast<int>(r.amount)) + " " + r.type);
        });
        rv.onAdClosed.subscribe(note("closed"));
    }
    // These events are static, not members of an ad object. Subscribing is not enough to receive
    // them: the scene also needs the EventListener that addListener() creates. Either of the two
    // may come first.
    void subscribeMediation() {
        using E = mediation::Events;
        // The flag is written into the text because both directions matter: true when a video has
        // arrived and false when a show has used it up.
        E::onRewardedVideoAvailabilityChanged.subscribe(
            [this](bool a) { events.push_back(std::string("available ") + (a ? "true" : "false")); });
        E::onRewardedVideoAdOpened.subscribe(note("rv opened"));
        E::onRewardedVideoAdStarted.subscribe(note("rv started"));
        E::onRewardedVideoAdEnded.subscribe(note("rv ended"));
        // Placement name, amount and reward name go into one entry, as in "rv rewarded
        // DefaultRewardedVideo 1 Rewarded", so a single comparison checks all three.
        E::onRewardedVideoAdRewarded.subscribe([this](const mediation::Placement& p) {
            events.push_back("rv rewarded " + p.placementName + " " + std::to_string(p.rewardAmount) + " " +
                             p.rewardName);
        });
        E::onRewardedVideoAdClosed.subscribe(note("rv closed"));
        E::onRewardedVideoAdShowFailed.subscribe([this](const mediation::Error& e) {
            events.push_back("rv show failed " + std::to_string(e.code) + " " + e.description);
        });
        E::onInterstitialAdReady.subscribe(note("is ready"));
        E::onInterstitialAdLoadFailed.subscribe([this](const mediation::Error& e) {
            events.push_back("is load failed " + std::to_string(e.code) + " " + e.description);
        });
        E::onInterstitialAdOpened.subscribe(note("is opened"));
        E::onInterstitialAdShowSucceeded.subscribe(note("is show succeeded"));
        E::onInterstitialAdClicked.subscribe(note("is clicked"));
        E::onInterstitialAdClosed.subscribe(note("is closed"));
    }
};

// One row: what the game does, then the events it must see, in order, by then.
struct Step {
    // Receives the fixture so that a step can run frames. Steps also use locals of the test by
    // reference, which is sound because runTable() finishes before those locals go.
    std::function<void(AdNetworks&)> act;
    Events expected; // the whole journal after the step
};

// Compares the complete journal after each step, so an early, late, doubled or misplaced event
// fails at the step where it appears. EXPECT_EQ lets the later steps run, and they usually fail
// too, so read the first reported index. Indexes start at 0.
void runTable(AdNetworks& t, const std::vector<Step>& steps) {
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act(t);
        EXPECT_EQ(t.events, steps[i].expected) << "after step " << i;
    }
}

// Follows one interstitial from creation to a show after use. The steps bracket the load time: not
// ready after 1.0 s, ready after 1.0 + 0.55 = 1.55 s.
TEST_F(AdNetworks, MobileAdsInterstitialLoadShowClose) {
    std::shared_ptr<mobileads::InterstitialAd> ad;
    runTable(*this,
             {
                 {[&](AdNetworks& t) {
                      // Assigned to the variable outside the table because the later steps need
                      // the same ad, and the local shared pointer keeps it alive between them.
                      ad = t.admobInterstitial();
                      ad->loadAd(testRequest());
                  },
                  {}},
                 {[&](AdNetworks& t) {
                      t.wait(1.0);
                      EXPECT_FALSE(ad->isLoaded());
                  },
                  {}},
                 {[&](AdNetworks& t) {
                      t.wait(0.55);
                      EXPECT_TRUE(ad->isLoaded());
                  },
                  {"loaded"}},
                 // The show opens the overlay; the event comes with the next frame, never inside the call.
                 {[&](AdNetworks&) {
                      // The overlay is up as soon as show() returns, although the journal still
                      // holds only "loaded". Code that waits for the opening event therefore runs
                      // one frame after the ad covers the screen.
                      ad->show();
                      EXPECT_TRUE(adsim::fullScreenAdUp());
                  },
                  {"loaded"}},
                 {[&](AdNetworks& t) { t.frames(1); }, {"loaded", "opening"}},
                 {[&](AdNetworks&) { drive("admob", "interstitial", "clicked"); }, {"loaded", "opening"}},
                 {[&](AdNetworks& t) { t.frames(1); }, {"loaded", "opening", "left application"}},
                 {[&](AdNetworks& t) {
                      drive("admob", "interstitial", "closed");
                      t.frames(1);
                  },
                  {"loaded", "opening", "left application", "closed"}},
                 // Shown once: the object has no ad until it loads again; a show now does nothing.
                 {[&](AdNetworks& t) {
                      EXPECT_FALSE(ad->isLoaded());
                      // A second show on a used ad must leave no trace. Three frames give a
                      // wrongly queued event time to surface before the journal and the overlay
                      // are compared.
                      ad->show();
                      t.frames(3);
                      EXPECT_FALSE(adsim::fullScreenAdUp());
                  },
                  {"loaded", "opening", "left application", "closed"}},
             });
}

// Runs the shared service through two full cycles, one cut short and one watched to the end. The
// second cycle shows that the same service can load again after a skip and that its handlers stay
// subscribed, since nothing is subscribed anew.
TEST_F(AdNetworks, MobileAdsRewardedWatchedOrSkipped) {
    subscribeRewardedService();
    auto& rv = mobileads::RewardedVideoService::instance();
    runTable(*this, {
                        {[&](AdNetworks& t) {
                             rv.loadAd(testRequest(), "unit-3");
                             t.wait(2.05);
                         },
                         {"loaded"}},
                        {[&](AdNetworks& t) {
                             rv.show();
                             // One show brings two events in the same frame, opening before
                             // started.
                             t.frames(1);
                         },
                         {"loaded", "opening", "started"}},
                        // Closing before the end is a skip: no reward.
                        {[&](AdNetworks& t) {
                             // Three seconds is about half of the video, which the next cycle lets
                             // run for 6.05 s. The close therefore arrives before the reward is
                             // due.
                             t.wait(3);
                             drive("admob", "rewarded", "closed");
                             t.frames(1);
                         },
                         {"loaded", "opening", "started", "closed"}},
                        {[&](AdNetworks& t) {
                             rv.loadAd(testRequest(), "unit-3");
                             t.wait(2.05);
                             rv.show();
                             // This single wait covers the opening frame and the whole video. The
                             // reward is paid when the video ends and does not wait for the player
                             // to close the ad.
                             t.wait(6.05);
                         },
                         {"loaded", "opening", "started", "closed", "loaded", "opening", "started",
                          "rewarded 10 coins"}},
                        {[&](AdNetworks& t) {
                             // The ad stays up after the reward with its close button on view. The
                             // closed event needs a separate action, so the order is reward first,
                             // then close.
                             EXPECT_TRUE(adsim::overlay().closeShown);
                             drive("admob", "rewarded", "closed");
                             t.frames(1);
                         },
                         {"loaded", "opening", "started", "closed", "loaded", "opening", "started",
                          "rewarded 10 coins", "closed"}},
                    });
}

// This banner puts itself on screen once loaded, with no show() call. The overlay's banner count
// is checked beside the journal because hiding and showing bring no events.
TEST_F(AdNetworks, MobileAdsBannerShowsOnLoadAndHides) {
    auto banner =
        mobileads::BannerView::create("unit-1", mobileads::AdSize::SmartBanner, mobileads::AdPosition::Top);
    banner->onAdLoaded.subscribe(note("loaded"));
    banner->onAdOpening.subscribe(note("opening"));
    banner->onAdLeftApplication.subscribe(note("left application"));
    banner->onAdClosed.subscribe(note("closed"));
    banner->loadAd(testRequest());
    EXPECT_EQ(adsim::overlay().banners, 0);
    wait(1.05);
    EXPECT_EQ(events, Events{"loaded"});
    EXPECT_EQ(adsim::overlay().banners, 1);
    // hide() and show() change the count at once, without a frame and without a new load: 1, then
    // 0, then 1 again.
    banner->hide();
    EXPECT_EQ(adsim::overlay().banners, 0);
    banner->show();
    EXPECT_EQ(adsim::overlay().banners, 1);
    // One click produces three entries in the next frame. Here "closed" marks the end of the visit
    // to the advertiser's page, not the removal of the banner.
    drive("admob", "banner", "clicked");
    frames(1);
    EXPECT_EQ(events, (Events{"loaded", "opening", "left application", "closed"}));
}

TEST_F(AdNetworks, MobileAdsNoFillReportsTheMessage) {
    // Set before loadAd() so that this load already sees it. The forced failure then takes the
    // ordinary timed path and arrives during the wait.
    Settings::get().set("ads.sim.admob.interstitial.fill", "never");
    auto ad = admobInterstitial();
    ad->loadAd(testRequest());
    wait(2);
    EXPECT_EQ(events, Events{"failed: No fill"});
    // A driven failure can carry its own arguments. The message handler journals only the text, so
    // "Network error" shows up and the "3" does not.
    drive("admob", "interstitial", "loadfailed", {"3", "Network error"});
    frames(1);
    EXPECT_EQ(events, (Events{"failed: No fill", "failed: Network error"}));
}

// Covers init, automatic load, show, reward and automatic reload. No step asks for a rewarded
// video to be loaded; availability comes from the network itself about two seconds after init.
TEST_F(AdNetworks, MediationRewardedVideoThroughTheListener) {
    addListener();
    subscribeMediation();
    runTable(*this, {
                        {[](AdNetworks& t) {
                             mediation::Agent::init("0000beef");
                             // The integration check must stay silent in the journal, which is why
                             // this row expects no entries.
                             mediation::Agent::validateIntegration();
                             t.frames(1);
                         },
                         {}},
                        {[](AdNetworks& t) {
                             t.wait(2.05);
                             EXPECT_TRUE(mediation::Agent::isRewardedVideoAvailable());
                         },
                         {"available true"}},
                        {[](AdNetworks& t) {
                             // Showing uses up the video, so "available false" follows the opened
                             // and started events in the same frame. A game that disables its
                             // button on that flag gets the change while the ad is up.
                             mediation::Agent::showRewardedVideo("DefaultRewardedVideo");
                             t.frames(1);
                         },
                         {"available true", "rv opened", "rv started", "available false"}},
                        {[](AdNetworks& t) {
                             // Driving "finished" also closes this ad: ended, rewarded and closed
                             // come in one frame in that order, and no separate "closed" has to be
                             // driven.
                             drive("ironsource", "rewarded", "finished");
                             t.frames(1);
                         },
                         {"available true", "rv opened", "rv started", "available false", "rv ended",
                          "rv rewarded DefaultRewardedVideo 1 Rewarded", "rv closed"}},
                        // The SDK loads the next video by itself.
                        {[](AdNetworks& t) { t.wait(2.1); },
                         {"available true", "rv opened", "rv started", "available false", "rv ended",
                          "rv rewarded DefaultRewardedVideo 1 Rewarded", "rv closed", "available true"}},
                    });
}

TEST_F(AdNetworks, MediationShowFailureCarriesCodeAndDescription) {
    addListener();
    subscribeMediation();
    // The load still succeeds with this setting; only the outcome of the show changes. It is in
    // place before init so that it covers the whole run.
    Settings::get().set("ads.sim.ironsource.rewarded.outcome", "failed");
    mediation::Agent::init("0000beef");
    wait(2.05);
    // Drops the "available true" entry from the load so that the comparison below holds just what
    // the failed show brings.
    events.clear();
    mediation::Agent::showRewardedVideo();
    // The failure is already visible as a missing overlay when the call returns, while its
    // callback waits for the next frame. The failed show still ends the availability, hence the
    // second entry.
    EXPECT_FALSE(adsim::fullScreenAdUp());
    frames(1);
    EXPECT_EQ(events, (Events{"rv show failed 520 Rewarded video show failed (test ad)", "available false"}));
}

// Shows that delivery and state are separate. Without a listener the load completes and
// isInterstitialReady() answers true, yet the journal stays empty.
TEST_F(AdNetworks, MediationInterstitialAndNoListener) {
    mediation::Agent::init("0000beef");
    subscribeMediation();
    mediation::Agent::loadInterstitial();
    wait(2.1);
    EXPECT_TRUE(events.empty()) << "no listener in the scene: nothing is delivered";
    EXPECT_TRUE(mediation::Agent::isInterstitialReady());
    // Events missed before this point are lost, not held back: the journal below begins with "is
    // opened" and has no "is ready".
    addListener();
    mediation::Agent::showInterstitial();
    frames(1);
    drive("ironsource", "interstitial", "clicked");
    // Click and close are driven without a frame between them. Both wait in the queue and come out
    // in the order they were driven.
    drive("ironsource", "interstitial", "closed");
    frames(1);
    EXPECT_EQ(events, (Events{"is opened", "is show succeeded", "is clicked", "is closed"}));
    EXPECT_FALSE(mediation::Agent::isInterstitialReady());
    // The first interstitial has been used, so a new one must be requested by hand, unlike the
    // rewarded video. This time the request gets no fill.
    Settings::get().set("ads.sim.ironsource.interstitial.fill", "never");
    mediation::Agent::loadInterstitial();
    wait(1.6);
    // Only the last entry is compared, because the earlier show has left its own entries in the
    // journal.
    EXPECT_EQ(events.back(), "is load failed 509 No fill");
}

// Callbacks here are plain fields that hold one handler each, and they depend on a scene object
// given through registerWith(). The first half checks that an ad works once; the second checks
// what registration changes.
TEST_F(AdNetworks, AudienceAdsAreSingleUseAndDeliverThroughTheirObject) {
    audience::AudienceNetwork::initialize();
    auto& holder = SceneObject::create("Holder");
    auto ad = audience::InterstitialAd::create("");
    // The object must be registered before the load finishes, otherwise the didLoad callback is
    // dropped, as the rewarded ad below shows.
    ad->registerWith(holder);
    ad->didLoad = note("did load");
    ad->willLogImpression = note("impression");
    ad->didClick = note("click");
    ad->didClose = note("did close");
    ad->load();
    wait(1.55);
    EXPECT_TRUE(ad->isValid());
    EXPECT_TRUE(ad->show());
    frames(1);
    drive("audience", "interstitial", "clicked");
    drive("audience", "interstitial", "closed");
    frames(1);
    EXPECT_EQ(events, (Events{"did load", "impression", "click", "did close"}));
    // Used: no second show, and a further load brings nothing.
    EXPECT_FALSE(ad->show());
    // A used ad does not come back to life. The two-second wait is longer than the 1.55 s the
    // first load needed, so a reload would have been noticed.
    ad->load();
    wait(2);
    EXPECT_EQ(events.size(), 4u);

    auto rv = audience::RewardedVideoAd::create("");
    rv->didLoad = note("rv load");
    rv->load();
    wait(2.05);
    // The load itself succeeds even so: show() below returns true. Only its callback is lost, and
    // registering later does not replay it, so "rv load" is absent from the final list.
    EXPECT_EQ(events.size(), 4u) << "not registered with an object: no callbacks";
    rv->registerWith(holder);
    rv->didSucceed = note("rv validated");
    rv->didClose = note("rv close");
    EXPECT_TRUE(rv->show());
    // Lets the video run to its end, which brings "rv validated". The close is driven afterwards
    // and comes as an entry of its own.
    wait(6.05);
    drive("audience", "rewarded", "closed");
    frames(1);
    EXPECT_EQ(events, (Events{"did load", "impression", "click", "did close", "rv validated", "rv close"}));
}

TEST_F(AdNetworks, AudienceBannerPlacement) {
    audience::AudienceNetwork::initialize();
    auto& holder = SceneObject::create("Holder");
    auto banner = audience::BannerAd::create("", audience::BannerSize::Height50);
    banner->registerWith(holder);
    banner->didLoad = note("did load");
    // show() reports through its return value whether a banner could be placed. Before the load it
    // answers false, and the early call is not remembered: the banner count is still 0 once the ad
    // has loaded.
    EXPECT_FALSE(banner->show(0, 100)) << "nothing loaded yet";
    banner->load();
    wait(1.05);
    EXPECT_EQ(adsim::overlay().banners, 0) << "a loaded banner waits for its show";
    EXPECT_TRUE(banner->show(0, 100));
    // Placing by coordinates gives the position Custom, while the overload that takes a
    // BannerPosition stores that value. The second show moves the same banner, with no hide in
    // between.
    EXPECT_EQ(banner->position(), audience::BannerPosition::Custom);
    EXPECT_EQ(banner->height(), 50);
    EXPECT_EQ(adsim::overlay().banners, 1);
    EXPECT_TRUE(banner->show(audience::BannerPosition::Bottom));
    EXPECT_EQ(banner->position(), audience::BannerPosition::Bottom);
    // Takes the strip off the overlay in the same call. The journal still has just the load, since
    // placing, moving and disposing bring no callbacks.
    banner->dispose();
    EXPECT_EQ(adsim::overlay().banners, 0);
    EXPECT_EQ(events, Events{"did load"});
}

TEST_F(AdNetworks, VideoNetworkResultsFailedSkippedFinished) {
    using videoads::ShowResult;
    std::vector<int> results;
    // One options object serves every show in the test. Its callback appends to results, so the
    // order of the numbers is the order in which the shows ended.
    videoads::ShowOptions options{[&](ShowResult r) { results.push_back(static_cast<int>(r)); }};
    frames(1); // the network starts itself at the first frame
    EXPECT_TRUE(videoads::VideoAds::isInitialized());
    EXPECT_FALSE(videoads::VideoAds::isReady("rewardedVideo"));
    // This early show is dropped, not postponed: no result arrives even after the placement
    // becomes ready, so a caller cannot rely on the callback to resume the game.
    videoads::VideoAds::show("rewardedVideo", options);
    wait(2.05);
    EXPECT_TRUE(results.empty()) << "a show before the placement was ready does nothing";
    EXPECT_TRUE(videoads::VideoAds::isReady());
    EXPECT_FALSE(videoads::VideoAds::isReady("noSuchPlacement"));

    videoads::VideoAds::show("rewardedVideo", options);
    // The placement stops being ready within the show() call, before a frame has run.
    EXPECT_FALSE(videoads::VideoAds::isReady("rewardedVideo"));
    drive("kestrel", "rewardedVideo", "skipped");
    EXPECT_TRUE(results.empty()) << "never inside the call";
    frames(1);
    // The network refills the placement by itself after a show, so waiting is all that is needed
    // before the next one.
    wait(2.05);
    videoads::VideoAds::show("rewardedVideo", options);
    wait(6.05);
    drive("kestrel", "rewardedVideo", "closed");
    frames(1);
    // Changed only after the finished show has been closed and delivered, so that it affects the
    // third show alone.
    Settings::get().set("ads.sim.kestrel.rewarded.outcome", "failed");
    wait(2.05);
    videoads::VideoAds::show("rewardedVideo", options);
    frames(1);
    // Skipped gives 1, watched to the end gives 2 and failed gives 0. The numbers are compared
    // through the cast, so reordering the enum would break this line.
    EXPECT_EQ(results, (std::vector<int>{1, 2, 0}));
}

TEST_F(AdNetworks, DesktopAnswersNothing) {
    // Must come before the first SDK call, because the fixture has set up a phone profile.
    // TearDown() puts the platform back to Desktop in any case.
    Application::platform = Platform::Desktop;
    addListener();
    subscribeMediation();
    auto ad = admobInterstitial();
    ad->loadAd(testRequest());
    mediation::Agent::init("0000beef");
    mediation::Agent::loadInterstitial();
    audience::AudienceNetwork::initialize();
    // Five seconds is longer than the load times used elsewhere in these tests, so silence here
    // means no answer and not a late one.
    wait(5);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ad->isLoaded());
    EXPECT_FALSE(mediation::Agent::isRewardedVideoAvailable());
    EXPECT_FALSE(mediation::Agent::isInterstitialReady());
    EXPECT_FALSE(audience::AudienceNetwork::isInitialized());
    EXPECT_FALSE(videoads::VideoAds::isReady());
    EXPECT_FALSE(videoads::VideoAds::isReady("rewardedVideo"));
    ad->show();
    EXPECT_FALSE(adsim::fullScreenAdUp());
    std::string why;
    // Calls the simulator directly instead of through the drive() helper, since here the refusal
    // and its wording are the expected result.
    EXPECT_FALSE(adsim::drive("admob", "interstitial", "available", {}, why));
    EXPECT_EQ(why, "the ad networks work only on the phone profiles (device android|ios)");
    // The calls are on record all the same.
    ASSERT_FALSE(adsim::calls().empty());
    // admobInterstitial() runs before the other network calls, so its create call is the first
    // record.
    EXPECT_EQ(adsim::calls().front().call, "createInterstitial");
}

// Fills drawn with probability 0.5: the same seed gives the same sequence.
std::string fillPattern(AdNetworks& t) {
    // Restarts the random sequence from the seed in the settings. Without it a second pattern
    // would go on where the first stopped and the equal-seed comparison would fail. Set the seed
    // before calling this function.
    adsim::resetForNewRun();
    auto ad = mobileads::InterstitialAd::create("unit");
    std::string pattern;
    ad->onAdLoaded.subscribe([&] { pattern += 'F'; });
    ad->onAdFailedToLoad.subscribe([&](const mobileads::LoadError&) { pattern += '-'; });
    for (int i = 0; i < 24; ++i) {
        ad->loadAd(mobileads::AdRequest::Builder().build());
        // Longer than the interstitial's load time of about 1.5 s, so each load is answered before
        // the next begins and adds exactly one character to the pattern.
        t.wait(1.6);
    }
    return pattern;
}

TEST_F(AdNetworks, SameSeedSameFills) {
    Settings::get().set("ads.sim.admob.interstitial.fill", "0.5");
    Settings::get().set("ads.sim.seed", "7");
    std::string a = fillPattern(*this);
    std::string b = fillPattern(*this);
    Settings::get().set("ads.sim.seed", "8");
    std::string c = fillPattern(*this);
    // Twenty-four characters prove that every load got one answer. The checks for both 'F' and '-'
    // below make sure that equal patterns are not merely constant ones.
    ASSERT_EQ(a.size(), 24u);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_NE(a.find('F'), std::string::npos);
    EXPECT_NE(a.find('-'), std::string::npos);
}

TEST_F(AdNetworks, HandlerThatCallsBackQueuesForTheNextFrame) {
    // A failed load that starts the next load at once (latency 0) never recurses: one per frame.
    Settings::get().set("ads.sim.admob.interstitial.fill", "never");
    Settings::get().set("ads.sim.admob.interstitial.latency", "0");
    auto ad = mobileads::InterstitialAd::create("unit");
    int failures = 0;
    ad->onAdFailedToLoad.subscribe([&](const mobileads::LoadError&) {
        ++failures;
        // Starts a new load from inside the failure callback. With no latency the new failure is
        // due at once, so it must be queued for a later frame instead of being delivered within
        // this one.
        ad->loadAd(mobileads::AdRequest::Builder().build());
    });
    ad->loadAd(mobileads::AdRequest::Builder().build());
    EXPECT_EQ(failures, 0);
    frames(1);
    EXPECT_EQ(failures, 1);
    frames(3);
    // One failure from the first frame plus one from each of the next three gives 4. A higher
    // count would mean that a callback was delivered in the frame that queued it.
    EXPECT_EQ(failures, 4);
}

TEST_F(AdNetworks, GameTimeFrozenAndSoundMutedUnderAFullScreenAd) {
    auto ad = admobInterstitial();
    ad->loadAd(testRequest());
    wait(1.6);
    frames(1);
    // Sampled just before the show, so any progress of either clock under the ad is caught by the
    // exact comparisons below.
    double game = Time::time, unscaled = Time::unscaledTime;
    ad->show();
    // wait() counts real time. A loop on game time would not end here, because that clock stands
    // still while the ad is up.
    wait(3);
    EXPECT_DOUBLE_EQ(Time::time, game);
    EXPECT_DOUBLE_EQ(Time::unscaledTime, unscaled);
    ASSERT_NE(AudioModule::get(), nullptr);
    EXPECT_TRUE(AudioModule::get()->muted());
    drive("admob", "interstitial", "closed");
    // Two frames leave room for the close to be handled first and for game time to move
    // afterwards.
    frames(2);
    EXPECT_GT(Time::time, game);
    EXPECT_FALSE(AudioModule::get()->muted());
}

} // namespace
} // namespace ws::test
