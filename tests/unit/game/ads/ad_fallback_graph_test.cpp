// The whole fallback graph on the simulated networks: every entry operation in every combination
// of ready networks and promotion handler gives the log lines and the shows that the chains'
// tables give, and no chain comes back to an operation it has already passed through.
#include "engine/settings/settings.h"
#include "game/ads/ad_controller_types.h"
#include "game/ads/ad_network.h"
#include "game/ads/admob_interstitial.h"
#include "game/ads/audience_network_ads.h"
#include "game/game_types.h"
#include "game/promo/cross_promo_handler.h"
#include "sdk/ads/ad_sim.h"
#include "tests/unit/support/ad_game_fixture.h"

#include <algorithm>
#include <set>

namespace ws::test {
namespace {

using Lines = std::vector<std::string>;

// Which networks have an ad: the mediation rewarded video, the video network's placements, the
// mobile-ads interstitial and rewarded video, the audience network interstitial; and whether the
// loaded scenes hold a promotion handler.
struct World {
    // One flag covers a network's interstitial or default placement together with its rewarded
    // format, so states where just one of the two is ready are not walked. Five flags give 32
    // worlds.
    bool mediation = false, kestrel = false, admob = false, audience = false, promo = false;
    std::string describe() const {
        return fmt::format("mediation={} kestrel={} admob={} audience={} promo={}", mediation, kestrel, admob,
                           audience, promo);
    }
};

// The chains as their tables give them, walked over a World: what each hop logs and shows, and
// which operations it passes through.
struct Expected {
    // The log and shown lists are compared with what the game did. The hops come from this model
    // alone, so the checks on repeats and length concern the tables, not recorded game calls.
    Lines log, shown, hops;
};

// A second, independent statement of the fallback rules, written as plain calls so that nesting
// gives the order of the lines. A change to a chain in the game has to be made here too. It keeps
// references, so the World and the Expected must outlive it.
class Chains {
public:
    Chains(const World& w, Expected& e) : w_(w), e_(e) {}

    void hop(std::string op) { e_.hops.push_back(std::move(op)); }
    void log(const char* line) { e_.log.push_back(line); }
    void show(const std::string& what) { e_.shown.push_back(what); }

    void ironSourceRewarded(int option) {
        hop("IronSource_Rewarded_Show");
        // Readiness comes first: with an ad at hand the chain ends here whatever the option is,
        // and nothing is logged.
        if (w_.mediation) return show("ironSource showRewardedVideo \"\"");
        switch (option) {
        case 0: return log("do nothing");
        // Hands on option 0, whose branch in the next operation just logs and stops. That is what
        // keeps two networks that fall back to each other from looping.
        case 1: log("addmob backfil"); return admobInterstitial(0);
        case 2: log("fb backfil"); return audienceInterstitial(0);
        case 3: log("kestrel backfil"); return kestrelAd();
        default: return;
        }
    }
    void admobInterstitial(int option) {
        hop("showAdMobInterstitial");
        if (w_.admob) return show("AdMob show");
        switch (option) {
        case 0: return log("Interstitial is not ready yet.");
        case 1: log("Interstitial is not ready yet.Show_Cross_Promo"); return crossPromo();
        case 2: log("Interstitial is not ready yet.IronSource_Rewarded_Show"); return ironSourceRewarded(0);
        case 3: log("Interstitial is not ready yet.fb_ShowInterstitial"); return audienceInterstitial(0);
        case 4: log("Interstitial is not ready yet.mix"); return mediationFirst();
        // Options outside the table end the chain without a line, but the hop has already been
        // recorded.
        default: return;
        }
    }
    void audienceInterstitial(int option) {
        hop("fb_ShowInterstitial");
        if (w_.audience) return show("Audience Network show");
        if (option == 1) {
            log("fb not available!!!bacckfill IronSource_Rewarded_Show!!!");
            return ironSourceRewarded(0);
        }
        // Option 0 logs and stops; options other than 0 and 1 log nothing.
        if (option == 0) log("fb not available!!!do nothing!!!");
    }
    void mediationFirst() {
        hop("Game_Over_Pause_Ads_opt_3");
        // Asks mediation first with option 3, which leads on to Kestrel and then the promotion.
        // The counter line follows after that chain returns, whether or not an ad was shown.
        ironSourceRewarded(3);
        log("_is_AlternateAd_counter:0:fb_ShowInterstitial_Kestrel_backfill");
    }
    void kestrelAd() {
        hop("Kestrel_Ad_Show");
        if (w_.kestrel) return show("Kestrel Ads show");
        crossPromo();
    }
    void crossPromo() {
        hop("Show_Cross_Promo");
        // Ends each chain that reaches it with a line and no show. Even with a handler present it
        // is "Not_Ready_Yet!!!", because start() switches promotions off.
        log(w_.promo ? "Not_Ready_Yet!!!" : "no instance found-cross promo-");
    }
    // The alternations' two arms; `first` is the arm a fresh run takes.
    void alternationA(bool first) {
        // The first arm tries mediation and falls back to the promotion; the second tries Kestrel
        // and has no fallback, so without an ad it logs just its closing line.
        hop("Game_Over_Pause_Ads");
        if (first) {
            if (w_.mediation)
                show("ironSource showRewardedVideo \"DefaultRewardedVideo\"");
            else
                crossPromo();
        } else if (w_.kestrel) {
            show("Kestrel Ads show");
        }
        log(first ? "_is_AlternateAd--False" : "_is_AlternateAd--True");
    }
    void alternationB(bool first) {
        // Mirrors the alternation above: here Kestrel without a fallback is the first arm, and
        // mediation with the promotion behind it is the second.
        hop("Game_Over_Pause_Ads_opt_2");
        if (first) {
            if (w_.kestrel) show("Kestrel Ads show");
        } else if (w_.mediation) {
            show("ironSource showRewardedVideo \"DefaultRewardedVideo\"");
        } else {
            crossPromo();
        }
        log(first ? "_is_AlternateAd--False" : "_is_AlternateAd--True");
    }
    void kestrelRewarded() { show("Kestrel Ads show \"rewardedVideo\""); }
    // Silent when there is no ad, so the rewarded chains that end here leave just the line logged
    // at their start.
    void admobRewarded() {
        if (w_.admob) show("AdMob rewarded show");
    }
    void rewarded1() {
        hop("Show_Rewarded_Ads_All_Option_1");
        log("showCal");
        if (w_.kestrel)
            kestrelRewarded();
        else
            admobRewarded();
    }
    void rewarded2() {
        hop("Show_Rewarded_Ads_All_Option_2");
        log("showCal");
        // Mediation wins when both networks are ready. AdMob has no part in this chain, so a world
        // with just AdMob ready shows nothing.
        if (w_.mediation)
            show("ironSource showRewardedVideo \"Rewarded\"");
        else if (w_.kestrel)
            kestrelRewarded();
    }
    void rewarded3() {
        hop("Show_Rewarded_Ads_All_Option_3");
        log("Show_Rewarded_Ads_All_Option_3");
        if (w_.mediation)
            show("ironSource showRewardedVideo \"Rewarded\"");
        else
            admobRewarded();
    }
    void kestrelOnly() {
        hop("Show_RewardedVideo_Kestrel");
        log("showCal");
        if (w_.kestrel)
            kestrelRewarded();
        else
            log("something...");
    }

private:
    const World& w_;
    Expected& e_;
};

// Pairs an operation with the chain it should follow. The two run separately on the same World,
// and their results are compared afterwards.
struct Entry {
    std::string name;
    std::function<void()> run;           // the facade operation
    std::function<void(Chains&)> expect; // its chain
    bool secondCall = false;             // an alternation's second arm: run once before
};

// Gives 27 entries. The option lists go past the end of each table, and two of them below zero, so
// that unknown options are covered as well.
std::vector<Entry> entries() {
    std::vector<Entry> out;
    for (int option : {0, 1, 2, 3, 4, -1})
        out.push_back({"IronSource_Rewarded_Show(" + std::to_string(option) + ")",
                       [option] { AdNetwork::IronSource_Rewarded_Show(option); },
                       [option](Chains& c) { c.ironSourceRewarded(option); }});
    for (int option : {0, 1, 2, 3, 4, 5, -1})
        out.push_back({"showAdMobInterstitial(" + std::to_string(option) + ")",
                       [option] { AdNetwork::showAdMobInterstitial(option); },
                       [option](Chains& c) { c.admobInterstitial(option); }});
    for (int option : {0, 1, 2})
        out.push_back({"fb_ShowInterstitial(" + std::to_string(option) + ")",
                       [option] { AdNetwork::fb_ShowInterstitial(option); },
                       [option](Chains& c) { c.audienceInterstitial(option); }});
    out.push_back({"Game_Over_Pause_Ads_opt_3", &AdNetwork::Game_Over_Pause_Ads_opt_3,
                   [](Chains& c) { c.mediationFirst(); }});
    out.push_back({"Kestrel_Ad_Show", &AdNetwork::Kestrel_Ad_Show, [](Chains& c) { c.kestrelAd(); }});
    out.push_back({"Show_Cross_Promo", &AdNetwork::Show_Cross_Promo, [](Chains& c) { c.crossPromo(); }});
    // The alternations are listed twice, once for each arm. The flag is negated for the model,
    // whose parameter means the first arm, and passed unchanged as secondCall.
    for (bool second : {false, true}) {
        out.push_back({std::string("Game_Over_Pause_Ads") + (second ? " (second)" : ""),
                       &AdNetwork::Game_Over_Pause_Ads, [second](Chains& c) { c.alternationA(!second); },
                       second});
        out.push_back({std::string("Game_Over_Pause_Ads_opt_2") + (second ? " (second)" : ""),
                       &AdNetwork::Game_Over_Pause_Ads_opt_2, [second](Chains& c) { c.alternationB(!second); },
                       second});
    }
    out.push_back({"Show_Rewarded_Ads_All_Option_1", &AdNetwork::Show_Rewarded_Ads_All_Option_1,
                   [](Chains& c) { c.rewarded1(); }});
    out.push_back({"Show_Rewarded_Ads_All_Option_2", &AdNetwork::Show_Rewarded_Ads_All_Option_2,
                   [](Chains& c) { c.rewarded2(); }});
    out.push_back({"Show_Rewarded_Ads_All_Option_3", &AdNetwork::Show_Rewarded_Ads_All_Option_3,
                   [](Chains& c) { c.rewarded3(); }});
    out.push_back({"Show_RewardedVideo_Kestrel", [] { AdNetwork().Show_RewardedVideo_Kestrel(); },
                   [](Chains& c) { c.kestrelOnly(); }});
    return out;
}

// The shows the game asked of the networks, in the order asked.
Lines showsSince(size_t from) {
    // Turns SDK calls into the wording that the chains use, so the two lists compare directly.
    // Other calls, such as load requests, are left out. The start index holds only while the call
    // record is not cleared in between.
    Lines out;
    const auto& calls = adsim::calls();
    for (size_t i = from; i < calls.size(); ++i) {
        const auto& r = calls[i];
        if (r.network == adsim::Network::Mediation && r.call == "showRewardedVideo")
            out.push_back("ironSource showRewardedVideo \"" + r.arg + "\"");
        else if (r.network == adsim::Network::Video && r.call == "show")
            out.push_back(r.arg == videoads::kDefaultPlacement ? "Kestrel Ads show"
                                                               : "Kestrel Ads show \"" + r.arg + "\"");
        else if (r.network == adsim::Network::MobileAds && r.call == "showInterstitial")
            out.push_back("AdMob show");
        else if (r.network == adsim::Network::MobileAds && r.call == "showRewardedVideo")
            out.push_back("AdMob rewarded show");
        else if (r.network == adsim::Network::Audience && r.call == "showInterstitial")
            out.push_back("Audience Network show");
    }
    return out;
}

class AdFallbackGraph : public AdGameFixture {
public:
    // A fresh run on a phone in which exactly the networks of `w` hold an ad.
    void start(const World& w) {
        // The test framework has already set up once, and the test calls this for each
        // combination, so the running engine is taken down before a new one is built. The
        // framework's own tear-down then ends the last run.
        EngineFixture::TearDown();
        AdGameFixture::SetUp();
        Application::platform = Platform::Android;
        startAds();
        const std::string listener =
            R"({"name": "Listener", "components": [{"type": "MediationEventListener"}]})";
        const std::string promo = R"({"name": "Promo", "components": [{"type": "Cross_Promo_Handler"}]})";
        scenes["Play"] = R"({"objects": [)" + listener + (w.promo ? ", " + promo : "") + "]}";
        ASSERT_TRUE(engine->loadSceneNow("Play"));
        AdNetwork::loadAdNetwork();
        frames(1);
        // Make the ad objects the readiness lives on, then fill or empty each one.
        AdNetwork::PreLoad_AdMobInterstitial();
        AdNetwork::Admob_Rewarded_Request_RewardVideo();
        AdNetwork::fb_LoadInterstitial();
        // Each format is forced to one state or the other, empty ones included, because the
        // preloads above have just requested ads that could otherwise arrive.
        drive("ironsource", "rewarded", w.mediation);
        drive("kestrel", "video", w.kestrel);
        drive("kestrel", "rewardedVideo", w.kestrel);
        drive("admob", "interstitial", w.admob);
        drive("admob", "rewarded", w.admob);
        drive("audience", "interstitial", w.audience);
        frames(1); // the audience controller learns of its load from the delivered event
        // Without SDK objects behind the controllers, the forced fills would not reach them and
        // the readiness would not match the World.
        controllersOnTheSdk =
            AdmobInterstitial::instance()->interstitial && InterstitialAdScene::instance()->interstitialAd;
        ASSERT_EQ(InterstitialAdScene::instance()->isLoaded, w.audience);
        // A handler that is there but refuses: promotions wait for a mediation availability report,
        // which the forced fills above may have sent.
        Cross_Promo_Handler::_start_My_cp = false;
        // Drops the lines of the set-up. The SDK call record is not cleared here, which is why the
        // test remembers its length before the run.
        log.clear();
    }
    void drive(const char* network, const char* format, bool ready) {
        std::string why;
        ASSERT_TRUE(adsim::drive(network, format, ready ? "available" : "unavailable", {}, why)) << why;
    }
    // The interstitial controllers hold SDK ad objects, so their readiness follows the forced fills.
    bool controllersOnTheSdk = false;
};

TEST_F(AdFallbackGraph, EveryEntryInEveryReadinessEndsAsItsTablesSayWithoutComingBack) {
    size_t walked = 0, longest = 0;
    for (int mask = 0; mask < 32; ++mask) {
        // The bits follow the order of the fields: mask 5 is binary 00101, so mediation and AdMob
        // are ready and the rest are not.
        const World w{bool(mask & 1), bool(mask & 2), bool(mask & 4), bool(mask & 8), bool(mask & 16)};
        for (const auto& entry : entries()) {
            SCOPED_TRACE(entry.name + " with " + w.describe());
            // Started again for each entry, because a run can use up an ad or flip an alternation,
            // and either would change the next result.
            start(w);
            // A fatal assertion inside start() returns from start() alone, so the test has to look
            // for it and stop by itself.
            if (HasFatalFailure()) return;
            ASSERT_TRUE(controllersOnTheSdk) << "the interstitial controllers hold no SDK ad objects";
            if (entry.secondCall) {
                // Moves the alternation on to its second arm. The two arms use different networks,
                // so an ad shown here does not take the one that the second arm needs.
                entry.run();
                log.clear();
            }
            // Taken after the warm-up run, so the shows of the first arm are not counted.
            const size_t callsBefore = adsim::calls().size();
            entry.run();
            Expected expected;
            Chains chains(w, expected);
            entry.expect(chains);

            Lines gameLines;
            for (auto& l : log)
                if (l.rfind("ironSource: ", 0) != 0) gameLines.push_back(l); // the SDK's own notes
            EXPECT_EQ(gameLines, expected.log);
            EXPECT_EQ(showsSince(callsBefore), expected.shown);
            EXPECT_LE(expected.shown.size(), 1u) << "a chain shows at most one ad";
            // The set drops duplicates, so the sizes match only if no name occurs twice. Names
            // carry no option, so coming back to an operation with another option also counts as a
            // repeat.
            const std::set<std::string> distinct(expected.hops.begin(), expected.hops.end());
            EXPECT_EQ(distinct.size(), expected.hops.size()) << "a chain passed an operation twice";
            EXPECT_LE(expected.hops.size(), 6u) << "the entry and at most five hops";
            longest = std::max(longest, expected.hops.size());
            ++walked;
        }
    }
    // Confirms that no combination was skipped: 32 worlds times 27 entries is 864 runs.
    EXPECT_EQ(walked, 32 * entries().size());
    // The longest chain has five names, counting the entry itself. An exact match also catches a
    // chain that has become shorter, which the upper limit of 6 would let pass.
    EXPECT_EQ(longest, 5u)
        << "showAdMobInterstitial(4) with nothing anywhere: opt_3, mediation, Kestrel, promotion";
}

} // namespace
} // namespace ws::test
