// The test-ad overlay: one canvas above every scene, kept across scene loads, built of ordinary
// UI widgets so that it draws in the window and hit-tests headless alike. Banner strips stand
// where the game placed them; a full-screen ad is a panel with its network, format, placement, a
// countdown and the player's buttons.
#include "engine/ui/ui.h"
#include "sdk/ads/ad_model.h"

#include <cmath>

namespace ws::adsim {

namespace {

constexpr int kOverlayOrder = 32000; // above every scene's canvases
const Color kBannerColor{0.98f, 0.86f, 0.36f, 1};
const Color kBannerText{0.15f, 0.12f, 0.05f, 1};
const Color kBackdrop{0.04f, 0.05f, 0.08f, 0.94f};
const Color kPanel{0.97f, 0.97f, 0.95f, 1};
const Color kInk{0.12f, 0.12f, 0.14f, 1};
const Color kMuted{0.38f, 0.38f, 0.42f, 1};
const Color kButton{0.20f, 0.45f, 0.85f, 1};
const Color kButtonQuiet{0.55f, 0.57f, 0.62f, 1};
const Color kWhite{1, 1, 1, 1};

// One reusable banner widget. The ad is held weakly so that a strip on screen does not keep alive
// an ad the game has let go.
struct Strip {
    Handle<SceneObject> object;
    Handle<Text> label;
    std::weak_ptr<AdObject> ad;
    int labelled = -1; // the network the label names (-1: none yet)
};

// Holds handles, not the widgets themselves. An empty `root` means the overlay is not built, and
// updateOverlay then does nothing.
struct Overlay {
    Handle<SceneObject> root;
    Handle<SceneObject> banners; // under the full-screen ad, which covers them
    std::vector<Strip> strips;
    std::vector<std::shared_ptr<AdObject>> shown; // a frame's banners (kept for its storage)
    Handle<SceneObject> fullScreen;
    Handle<Text> network, placement, countdown;
    Handle<SceneObject> close, skip, visit;
};
Overlay g_overlay;

// `size` goes into sizeDelta, so on an axis where the anchors are stretched it is an addition to
// the parent's span, and 0 fills the parent exactly.
SceneObject& widget(const std::string& name, SceneObject& parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot,
                    Vec2 position, Vec2 size) {
    auto& o = SceneObject::create(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = anchorMin;
    rt.anchorMax = anchorMax;
    rt.pivot = pivot;
    rt.anchoredPosition = position;
    rt.sizeDelta = size;
    return o;
}

Text& text(const std::string& name, SceneObject& parent, const std::string& content, int size, Color color,
           Vec2 position, Vec2 box, TextAnchor align = TextAnchor::MiddleCenter, bool bold = false) {
    auto& o = widget(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, box);
    auto& t = o.addComponent<Text>();
    t.text = content;
    t.fontSize = size;
    t.color = color;
    t.alignment = align;
    // Unit and placement names come from the game, so markup in them must show as plain
    // characters. Turning off the raycast target lets a touch on a label reach the button beneath
    // it.
    t.richText = false;
    t.raycastTarget = false;
    if (bold) t.fontStyle = FontStyle::Bold;
    return t;
}

// Takes a Model member function and looks the model up when pressed, so the listener holds no
// pointer to a session or an ad. Whether the action is allowed at that moment is checked in the
// Model method.
SceneObject& button(const std::string& name, SceneObject& parent, const std::string& label, Color color,
                    Vec2 position, void (Model::*action)()) {
    auto& o = widget(name, parent, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, {168, 46});
    o.addComponent<Image>().color = color;
    o.addComponent<Button>().addListener([action] { (model().*action)(); });
    text("Label", o, label, 18, kWhite, {0, 0}, {168, 46}, TextAnchor::MiddleCenter, true);
    return o;
}

// The anchors given here are provisional: placeStrip sets them again whenever the strip is
// assigned an ad. The strip starts inactive until updateOverlay has done that.
Strip makeStrip(SceneObject& root, int index) {
    auto& o = widget("Banner" + std::to_string(index), root, {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 50});
    o.addComponent<Image>().color = kBannerColor;
    Strip s;
    s.object = o.handle();
    auto& b = o.addComponent<Button>();
    b.pressedColor = Color{0.9f, 0.9f, 0.9f, 1};
    // The listener keeps the slot number rather than a reference, since `strips` may move its
    // elements when it grows and a slot can show another ad in a later frame.
    const size_t slot = static_cast<size_t>(index);
    b.addListener([slot] {
        if (slot < g_overlay.strips.size())
            if (auto ad = g_overlay.strips[slot].ad.lock()) model().clickBanner(ad);
    });
    auto& t = text("Label", o, "", 16, kBannerText, {0, 0}, {0, 0});
    auto* rt = t.object().getComponent<RectTransform>();
    // text() centres its box at a fixed size; stretching the anchors instead makes the label
    // follow whatever width and height placeStrip gives the strip.
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->sizeDelta = {0, 0};
    s.label = t.object().handleOf(&t);
    o.setActive(false);
    return s;
}

const char* formatTitle(Format f) {
    switch (f) {
    case Format::Banner: return "Banner";
    case Format::Interstitial: return "Interstitial";
    case Format::Rewarded: return "Rewarded video";
    case Format::Offerwall: return "Offerwall";
    }
    return "";
}

// A width of 0 or less means full width. A 320 by 50 banner at place 1 gets both anchors at (0.5,
// 0) and size (320, 50), so it stands centred on the bottom edge.
void placeStrip(Strip& s, const AdObject& ad) {
    auto* rt = s.object->getComponent<RectTransform>();
    const float h = ad.bannerHeight;
    const bool full = ad.bannerWidth <= 0;
    const float w = full ? 0 : ad.bannerWidth;
    if (ad.bannerPlace == 2) { // custom: an offset from the top left, in the SDK's screen units
        rt->anchorMin = {0, 1};
        rt->anchorMax = {full ? 1.0f : 0.0f, 1};
        rt->pivot = {0, 1};
        // The banner's y counts downwards from the top while the anchored position counts upwards,
        // hence the minus sign.
        rt->anchoredPosition = {static_cast<float>(ad.bannerX), -static_cast<float>(ad.bannerY)};
        // At full width the left offset is taken off the span: with x at 20 the strip runs from 20
        // to the right edge instead of reaching 20 past it.
        rt->sizeDelta = {full ? -static_cast<float>(ad.bannerX) : w, h};
        return;
    }
    const float y = ad.bannerPlace == 0 ? 1.0f : 0.0f;
    rt->anchorMin = {full ? 0.0f : 0.5f, y};
    rt->anchorMax = {full ? 1.0f : 0.5f, y};
    rt->pivot = {0.5f, y};
    rt->anchoredPosition = {0, 0};
    rt->sizeDelta = {w, h};
}

} // namespace

// Needs a running engine; without one nothing is built and the model still works, only without
// widgets. install() calls this once for each engine that gets the module.
void buildOverlay() {
    if (!Engine::exists()) return;
    auto& root = SceneObject::create("AdOverlay");
    SceneObject::dontDestroyOnLoad(root);
    auto& canvas = root.addComponent<Canvas>();
    canvas.sortingOrder = kOverlayOrder;
    // Drops handles and strips left from an earlier build before any new handle is stored.
    g_overlay = {};
    g_overlay.root = root.handle();
    g_overlay.banners = widget("Banners", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}).handle();

    auto& fs = widget("FullScreenAd", root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    fs.addComponent<Image>().color = kBackdrop; // takes every touch: the game below gets none
    g_overlay.fullScreen = fs.handle();
    auto& panel = widget("Panel", fs, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 380});
    panel.addComponent<Image>().color = kPanel;
    text("Title", panel, "Test Ad", 34, kInk, {0, 140}, {560, 48}, TextAnchor::MiddleCenter, true);
    auto& net = text("Network", panel, "", 22, kInk, {0, 88}, {560, 32});
    auto& place = text("Placement", panel, "", 16, kMuted, {0, 52}, {560, 26});
    auto& count =
        text("Countdown", panel, "", 26, kButton, {0, -10}, {560, 40}, TextAnchor::MiddleCenter, true);
    g_overlay.network = net.object().handleOf(&net);
    g_overlay.placement = place.object().handleOf(&place);
    g_overlay.countdown = count.object().handleOf(&count);
    g_overlay.visit =
        button("Visit", panel, "Visit advertiser", kButtonQuiet, {-190, -130}, &Model::clickThrough).handle();
    g_overlay.skip = button("Skip", panel, "Skip", kButtonQuiet, {0, -130}, &Model::skipSession).handle();
    g_overlay.close = button("Close", panel, "Close", kButton, {190, -130}, &Model::closeSession).handle();
    // Hidden until updateOverlay finds a session; while inactive, the backdrop must not catch the
    // game's touches.
    fs.setActive(false);
}

// Only forgets the handles and strips; it does not destroy the scene objects.
void destroyOverlay() { g_overlay = {}; }

// Copies the model's state into the widgets and changes nothing in the model. beginFrame calls it
// after step and deliver, so it shows what the game's handlers did in the same frame.
void updateOverlay() {
    auto& o = g_overlay;
    if (!o.root) return;
    auto& m = model();

    // Banner strips, in the order the game made its banners.
    auto& shown = o.shown;
    shown.clear();
    // When the device is not a phone profile the list stays empty, which hides every strip below.
    if (sdksWork())
        m.forEachLive([&](const std::shared_ptr<AdObject>& ad) {
            if (ad->format == Format::Banner && ad->state == AdState::Loaded && !ad->hidden)
                shown.push_back(ad);
        });
    // The pool grows to the largest number of banners shown at once and does not shrink. With
    // three strips and one banner, strips 1 and 2 release their ads and are switched off.
    while (o.strips.size() < shown.size())
        o.strips.push_back(makeStrip(*o.banners, static_cast<int>(o.strips.size())));
    for (size_t i = 0; i < o.strips.size(); ++i) {
        auto& s = o.strips[i];
        if (i >= shown.size()) {
            s.ad.reset();
            setActive(s.object, false);
            continue;
        }
        s.ad = shown[i];
        placeStrip(s, *shown[i]);
        // The label depends on the network alone, so its string is rebuilt only when the slot
        // passes to an ad of another network.
        if (s.labelled != static_cast<int>(shown[i]->network)) {
            s.label->text = std::string("Test Ad \u00b7 ") + displayName(shown[i]->network) + " banner";
            s.labelled = static_cast<int>(shown[i]->network);
        }
        setActive(s.object, true);
    }
    // Releasing the shared pointers here keeps the overlay from prolonging an ad's life between
    // frames, while clear() leaves the vector's storage for the next one.
    shown.clear(); // the strips hold what they show

    // The full-screen ad.
    setActive(o.fullScreen, m.session.has_value());
    if (!m.session) return;
    auto& s = *m.session;
    const Format f = s.ad->format;
    o.network->text = std::string(displayName(s.ad->network)) + " \u00b7 " + formatTitle(f);
    o.placement->text = "Placement: " + (s.placement.empty() ? std::string("(default)") : s.placement);
    // Rounds up so that 5.2 seconds reads as 6 and 0 appears only at the end. The small
    // subtraction stops a rounding error from showing 3.0000000001 as 4.
    const int left = static_cast<int>(std::ceil(m.sessionSecondsLeft() - 1e-9));
    if (f == Format::Rewarded)
        o.countdown->text = s.watched ? "Reward granted" : "Reward in " + std::to_string(left) + " s";
    else
        o.countdown->text = m.closeAvailable() ? "" : "Close in " + std::to_string(left) + " s";
    // A rewarded ad shows Skip until it is watched and Close afterwards, so the two never appear
    // together; other formats get Close once their delay has run out and no Skip.
    setActive(o.close, m.closeAvailable());
    setActive(o.skip, f == Format::Rewarded && !s.watched);
}

// Reads the model rather than the widgets, so it also answers when no overlay was built. Its
// banner condition must stay the same as the one in updateOverlay, or the count and the visible
// strips would differ.
OverlayState overlay() {
    OverlayState o;
    auto& m = model();
    if (m.session) {
        o.fullScreen = true;
        o.network = m.session->ad->network;
        o.format = m.session->ad->format;
        o.placement = m.session->placement;
        o.secondsLeft = m.sessionSecondsLeft();
        o.closeShown = m.closeAvailable();
        o.skipShown = o.format == Format::Rewarded && !m.session->watched;
        o.watched = m.session->watched;
    }
    if (sdksWork())
        for (auto& ad : m.liveObjects())
            if (ad->format == Format::Banner && ad->state == AdState::Loaded && !ad->hidden) ++o.banners;
    return o;
}

namespace {
// Checks the whole hierarchy, so a button inside the hidden full-screen panel counts as not shown.
// An empty handle gives null as well.
SceneObject* ifShown(const Handle<SceneObject>& h) {
    SceneObject* o = h.get();
    return o && o->activeInHierarchy() ? o : nullptr;
}
} // namespace

// These three follow the widgets, which change only in updateOverlay, so within a frame they can
// lag behind what overlay() reports from the model.
SceneObject* closeButton() { return ifShown(g_overlay.close); }
SceneObject* skipButton() { return ifShown(g_overlay.skip); }
SceneObject* clickThroughButton() { return ifShown(g_overlay.visit); }

} // namespace ws::adsim
