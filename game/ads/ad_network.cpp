#include "game/ads/ad_network.h"

#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/settings/settings.h"

#include <optional>

namespace ws {

namespace {

std::optional<AdNetwork::Settings>& cachedSettings() {
    static std::optional<AdNetwork::Settings> s;
    return s;
}

AdNetwork::Settings readSettings() {
    auto& st = ws::Settings::get();
    AdNetwork::Settings s;
    s.ADMOB_APP_ID = st.getString("ads.admob_app_id");
    s.AD_MOB_ID = st.getString("ads.admob_banner_id");
    s.AD_MOB_INTERSTITIAL_ID = st.getString("ads.admob_interstitial_id");
    s.AD_Rewarded_ID = st.getString("ads.admob_rewarded_id");
    s.appKey = st.getString("ads.ironsource_app_key");
    s.FB_BANNER_ID = st.getString("ads.fb_banner_id");
    s.FB_INTERSTITIAL_ID = st.getString("ads.fb_interstitial_id");
    s.FB_REWARDED_ID = st.getString("ads.fb_rewarded_id");
    s.testDeviceId = st.getString("ads.test_device_id");
    s.interstitialTestDeviceId = st.getString("ads.interstitial_test_device_id");
    s.legacyInterstitialTestDeviceId = st.getString("ads.legacy_interstitial_test_device_id");
    s.PACKAGE_NAME = st.getString("store.package_name");
    s.MORE_APPS_URL = st.getString("store.more_apps_url");
    s.storeDetailsPage = st.getString("store.details_page");
    return s;
}

// The promotion handler is a scene component of its own subsystem; the facade reaches it by its
// registered type name so that it never creates one and never depends on its header.
Component* findCrossPromoHandler() {
    if (!Engine::exists()) return nullptr;
    const TypeInfo* type = types().find("Cross_Promo_Handler");
    if (!type) return nullptr;
    Component* found = nullptr;
    Engine::get().forEachObject([&](SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        for (auto& c : o.components())
            if (!c->isDestroyed() && c->type() && c->type()->isA(type)) {
                found = c.get();
                return;
            }
    });
    return found;
}

} // namespace

const AdNetwork::Settings& AdNetwork::settings() {
    auto& s = cachedSettings();
    if (!s) s = readSettings();
    return *s;
}

AdNetwork::Sdk& AdNetwork::sdk() {
    static Sdk s;
    return s;
}

void AdNetwork::resetForNewRun() {
    cachedSettings().reset();
    sdk() = Sdk{};
    _is_AlternateAd_counter = 0;
    ironSourceCallbacksSubscribed = false;
}

bool AdNetwork::ironSourceRewardedAvailable() {
    auto& f = sdk().ironSourceRewardedAvailable;
    return f && f();
}

bool AdNetwork::kestrelReady() {
    auto& f = sdk().kestrelReady;
    return f && f();
}

void AdNetwork::loadAdNetwork() { LoadAdNetworks(); }

void AdNetwork::LoadAdNetworks() {
    if (Application::isMobile()) Initialize_Iron_Source_Sdk();
}

void AdNetwork::Initialize_Iron_Source_Sdk() {
    const auto& s = settings();
    Log::info("kestrel-script: MyAppStart Start called");
    Log::info("kestrel-script: IronSource.Agent.init");
    if (auto& init = sdk().ironSourceInit) init(s.appKey);
    if (auto& validate = sdk().ironSourceValidateIntegration) validate();
    if (!ironSourceCallbacksSubscribed) {
        if (auto& subscribe = sdk().ironSourceSubscribeEvents) subscribe();
        ironSourceCallbacksSubscribed = true;
    }
}

void AdNetwork::Game_Over_Pause_Ads_opt_3() {
    if (_is_AlternateAd_counter != 0) return;
    IronSource_Rewarded_Show(3);
    logInfo("_is_AlternateAd_counter:{}:fb_ShowInterstitial_Kestrel_backfill", _is_AlternateAd_counter);
}

void AdNetwork::IronSource_Rewarded_Show(int option) {
    if (ironSourceRewardedAvailable()) {
        if (auto& show = sdk().ironSourceShowRewarded) show("");
        return;
    }
    switch (option) {
    case 0:
        Log::info("do nothing");
        break;
    case 1:
        Log::info("addmob backfil");
        showAdMobInterstitial(0);
        break;
    case 2:
        Log::info("fb backfil");
        fb_ShowInterstitial(0);
        break;
    case 3:
        Log::info("kestrel backfil");
        Kestrel_Ad_Show();
        break;
    default:
        break;
    }
}

void AdNetwork::Kestrel_Ad_Show() {
    if (kestrelReady()) {
        if (auto& show = sdk().kestrelShowDefault) show();
        return;
    }
    Show_Cross_Promo();
}

void AdNetwork::Show_Cross_Promo() {
    Component* handler = findCrossPromoHandler();
    if (!handler) {
        Log::info("no instance found-cross promo-");
        return;
    }
    const OpInfo* op = TypeRegistry::op(handler->type(), "Show_My_Cross_Promo");
    if (!op) {
        Log::info("no instance found-cross promo-");
        return;
    }
    ResolveContext ctx;
    ctx.self = &handler->object();
    nlohmann::json inOrder = false; // is_random_order
    if (!op->invoke(*handler, op->arity == 1 ? &inOrder : nullptr, ctx))
        logError("Show_My_Cross_Promo failed: {}", ctx.error);
}

void AdNetwork::showAdMobInterstitial(int option) {
    if (auto& show = sdk().admobInterstitialShow) show(option);
}

void AdNetwork::fb_ShowInterstitial(int option) {
    if (auto& show = sdk().fbInterstitialShow) show(option);
}

std::string AdNetwork::rateUsLink() {
    const auto& s = settings();
    return s.storeDetailsPage + "?id=" + s.PACKAGE_NAME + "&hl=en";
}

std::string AdNetwork::moreAppsLink() { return settings().MORE_APPS_URL; }

} // namespace ws
