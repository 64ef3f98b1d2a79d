/*
 * Runs the promotion handler against a local catalogue server and checks what it leaves behind:
 * the cached catalogue and icon files, the log lines, the list of apps that may be promoted, the
 * dialog and the store links opened. A typical test fills the server, boots the scene with a
 * catalogue URL, lets the downloads settle and then inspects the result. Later runs are simulated
 * by rebuilding the engine over the same data folder, so a cache written by one boot is read by
 * the next. The last group drives the dialog switcher alone, with a catalogue URL that refuses
 * connections.
 */
#include "tests/unit/game/promo/promo_fixture.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

#include <set>

namespace ws::test {
namespace {

using Handler = Cross_Promo_Handler;

// Log lines are compared whole, so these must match the handler's text exactly. A downloaded
// catalogue that does not parse logs both; calling the parser directly is expected to log the
// first.
const char* kParseError = "MoreAppsPage: Json parse error";
const char* kDownloadedParseError = "MoreAppsPage: Error parsing downloaded descriptor file";

class PromoCatalogueTest : public PromoFixture {};

TEST_F(PromoCatalogueTest, ParsesTheAndroidListAndRefusesAnyMalformedDocument) {
    struct Case {
        const char* what;
        std::string json;
        bool parses;
        int version = 0;
        int apps = 0;
    };
    // Only the Android list is counted: the first row also carries an iOS entry and still gives 2
    // apps. An absent version or list counts as 0, but a member of the wrong type refuses the
    // whole document, even when it sits inside a single entry.
    const std::vector<Case> cases = {
        {"full",
         R"({"Version": 7, "AppsList-Android": [{"AppTitle": "A", "Image_1_Url": "http://x/a.png", "Id": "a.b"},
                     {"AppTitle": "B", "Image_1_Url": "http://x/b.png", "Id": "c.d"}], "AppsList-iOS": [{}]})",
         true, 7, 2},
        {"no app list", R"({"Version": 3})", true, 3, 0},
        {"no version", R"({"AppsList-Android": [{"Id": "a.b"}]})", true, 0, 1},
        {"only the iOS list", R"({"Version": 1, "AppsList-iOS": [{"Id": "a.b"}]})", true, 1, 0},
        {"other members ignored", R"({"Version": 2, "Promo": {"x": [1]}, "AppsList-Android": []})", true, 2, 0},
        {"empty text", "", false},
        {"not JSON", "<html>404 Not Found</html>", false},
        {"cut short", R"({"Version": 1, "AppsList-Andr)", false},
        {"top level array", R"([{"Version": 1}])", false},
        {"top level string", R"("Version")", false},
        {"version as text", R"({"Version": "7"})", false},
        {"version not whole", R"({"Version": 1.5})", false},
        {"version too big", R"({"Version": 4294967296})", false},
        {"list is an object", R"({"AppsList-Android": {"AppTitle": "A"}})", false},
        {"entry is a number", R"({"AppsList-Android": [3]})", false},
        {"title is a number", R"({"AppsList-Android": [{"AppTitle": 5, "Id": "a.b"}]})", false},
        {"id is an array", R"({"AppsList-Android": [{"Id": ["a"]}]})", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied for each row, so the count below is that row's own: one line for a refused
        // document, none for an accepted one.
        log.clear();
        auto d = Handler::parseResponse(c.json);
        ASSERT_EQ(d.has_value(), c.parses);
        EXPECT_EQ(count(kParseError), c.parses ? 0u : 1u);
        // A refused document holds no value to look into.
        if (!d) continue;
        EXPECT_EQ(d->Version, c.version);
        EXPECT_EQ(d->AppsCount, c.apps);
        EXPECT_EQ(d->Items.size(), size_t(c.apps));
    }

    auto d = Handler::parseResponse(
        R"({"AppsList-Android": [{"AppTitle": "Only a title"}, {"Id": "x.y", "Image_1_Url": null, "Extra": 1}]})");
    // Absent and null members both become empty optionals, and unknown ones such as Extra are
    // ignored. Print writes an empty optional as nothing, which is why the expected line ends in
    // "id: ".
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Items[0].AppTitle, std::optional<std::string>("Only a title"));
    EXPECT_FALSE(d->Items[0].Id);
    EXPECT_FALSE(d->Items[0].Image_1_Url);
    EXPECT_EQ(d->Items[1].Id, std::optional<std::string>("x.y"));
    EXPECT_FALSE(d->Items[1].Image_1_Url);
    log.clear();
    d->Items[0].Print();
    d->Print();
    EXPECT_EQ(log,
              (std::vector<std::string>{"Title: Only a title, icon url: , id: ", "Version: 0, AppsCount: 2"}));
}

TEST_F(PromoCatalogueTest, FirstRunDownloadsCachesAndListsEveryApp) {
    http.serveCatalogue(3);
    Handler& h = boot(http.url("/catalogue.json"));
    settle();
    EXPECT_EQ(files(), (std::vector<std::string>{"MoreAppIcon_0.png", "MoreAppIcon_1.png", "MoreAppIcon_2.png",
                                                 "Vellard_MoreApps.json"}));
    // The cache holds the downloaded text byte for byte, not a re-serialised form.
    EXPECT_EQ(readAll(cache()), http.catalogue(3));
    EXPECT_EQ(readAll(icon(1)), http.replies["/icon1.png"].body);
    ASSERT_TRUE(h._currentDesc);
    EXPECT_EQ(h._currentDesc->AppsCount, 3);
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(http.hitCount("/catalogue.json"), 1); // no second download in that run
    const std::string dataLine = "MoreAppsPage: data path: " + cache().string();
    // The last two literals have no comma between them, so the compiler joins them into one
    // expected line, "idddcom.example.app0".
    std::vector<std::string> wanted = {dataLine, "MoreAppsPage: First time file load",
                                       "3_currentDesc.AppsCount",
                                       "iddd"
                                       "com.example.app0"};
    std::vector<std::string> seen;
    // Keeps only the lines of interest, in the order logged. Other lines may come between them,
    // but a repeated or reordered one breaks the comparison.
    for (auto& l : log)
        if (std::find(wanted.begin(), wanted.end(), l) != wanted.end()) seen.push_back(l);
    EXPECT_EQ(seen, wanted);
    // The first listed app is preset as the current item before any promotion is shown. Its
    // picture is icon 0, served 8 + 0 pixels wide and 6 high.
    ASSERT_TRUE(h.itemData);
    EXPECT_EQ(h.itemData->appName, "App 0");
    ASSERT_TRUE(h.itemData->iconPicture);
    EXPECT_EQ(h.itemData->iconPicture->width, 8);
    EXPECT_EQ(h.itemData->iconPicture->height, 6);
}

TEST_F(PromoCatalogueTest, ALaterRunStartsFromTheCacheThenRefreshesOnceAndDropsVanishedIcons) {
    http.serveCatalogue(3);
    boot(http.url("/catalogue.json"));
    settle();
    const std::string firstIcon0 = readAll(icon(0));

    // Keeps the data folder, so the next boot finds the cache and icons written above.
    newRun(true);
    http.serveCatalogue(2, 5);
    // Must follow serveCatalogue, which puts its own 8 by 6 picture at this path. The new size
    // gives different bytes, so a fresh download can be told from the old file.
    http.setPng("/icon0.png", 20, 10);
    Handler& h = boot(http.url("/catalogue.json"));
    // Built from the cache in the first frame, before anything came back.
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(count("3_currentDesc.AppsCount"), 1u);
    EXPECT_EQ(count("MoreAppsPage: First time file load"), 0u);
    settle();
    EXPECT_EQ(files(),
              (std::vector<std::string>{"MoreAppIcon_0.png", "MoreAppIcon_1.png", "Vellard_MoreApps.json"}));
    EXPECT_EQ(readAll(cache()), http.catalogue(2, 5));
    EXPECT_NE(readAll(icon(0)), firstIcon0); // every icon fetched afresh after the replacement
    EXPECT_EQ(h._currentDesc->AppsCount, 2);
    EXPECT_EQ(h._currentDesc->Version, 5);
    // Entries from the refresh are appended to those from the cache: 0, 1, 2 at startup, then 0, 1
    // from the new catalogue.
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(count("2_currentDesc.AppsCount"), 1u);
    // The server and its counters belong to the fixture and outlive newRun, so this total covers
    // both runs.
    EXPECT_EQ(http.hitCount("/catalogue.json"), 2); // one per run

    // A longer list deletes nothing.
    newRun(true);
    http.serveCatalogue(4);
    boot(http.url("/catalogue.json"));
    settle();
    // Four icons and the catalogue.
    EXPECT_EQ(files().size(), 5u);
}

// Every way the catalogue download can go wrong, on a first run and on a run with a cache.
TEST_F(PromoCatalogueTest, AFailedCatalogueDownloadChangesNothing) {
    // Used for the case that gets no answer; the fixture's one-second network timeout ends the
    // wait well within the limit of settle.
    SilentServer silent;
    http.set("/not-json", {200, "{\"Version\": 1, \"AppsList-Android\": [", "application/json"});
    http.set("/array", {200, "[1, 2, 3]"});
    http.set("/wrong-types", {200, R"({"Version": 1, "AppsList-Android": [{"AppTitle": 5}]})"});
    http.set("/list-not-array", {200, R"({"Version": 1, "AppsList-Android": "none"})"});
    // The padding alone is 7000 bytes, above the fixture's catalogue cap of 6000. The JSON is well
    // formed, so size is the only reason for refusal.
    http.set("/too-big", {200, R"({"Version": 1, "Padding": ")" + std::string(7000, 'x') + "\"}"});
    struct Case {
        const char* what;
        std::string url;
        // The status code does not decide this: the body of a 404 page goes to the parser like any
        // other, and so counts as a parse error.
        bool parseErrors; // else a silent transport failure
    };
    const std::vector<Case> cases = {
        {"refused", refusedUrl("/catalogue.json"), false},
        {"never answers", silent.url("/catalogue.json"), false},
        {"body cut short", http.url("/cut"), false},
        {"over the cap", http.url("/too-big"), false},
        {"redirect loop", http.url("/loop"), false},
        {"404 page", http.url("/no-such-catalogue.json"), true},
        {"malformed JSON", http.url("/not-json"), true},
        {"top level not an object", http.url("/array"), true},
        {"member of the wrong type", http.url("/wrong-types"), true},
        {"list not an array", http.url("/list-not-array"), true},
    };
    // Fills only the good catalogue and its two icons; the broken replies set above keep their own
    // paths.
    http.serveCatalogue(2);
    const std::string cached = http.catalogue(2);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // First run on the device: nothing may be written.
        newRun(false);
        Handler& first = boot(c.url);
        settle();
        EXPECT_TRUE(files().empty());
        EXPECT_FALSE(first._currentDesc);
        EXPECT_EQ(count(kParseError), c.parseErrors ? 1u : 0u);
        EXPECT_EQ(count(kDownloadedParseError), c.parseErrors ? 1u : 0u);
        // That line belongs to a successful first download, so a failed one must not log it.
        EXPECT_EQ(count("MoreAppsPage: First time file load"), 0u);

        // With a cache: cache, icons and catalogue stay as they were.
        newRun(false);
        // A good download first, to put a real cache and icons on disk for the failing run that
        // follows.
        boot(http.url("/catalogue.json"));
        settle();
        const std::string icon1 = readAll(icon(1));
        newRun(true);
        Handler& later = boot(c.url);
        settle();
        EXPECT_EQ(readAll(cache()), cached);
        EXPECT_EQ(readAll(icon(1)), icon1);
        // Two icons and the catalogue: the failed refresh neither removed nor added a file.
        EXPECT_EQ(files().size(), 3u);
        ASSERT_TRUE(later._currentDesc);
        EXPECT_EQ(later._currentDesc->AppsCount, 2);
        // Listed once, from the cache. A second pass over the catalogue would have appended the
        // same indices again.
        EXPECT_EQ(later.Not_installed_Apps, (std::vector<int>{0, 1}));
        EXPECT_EQ(count(kDownloadedParseError), c.parseErrors ? 1u : 0u);
    }
}

TEST_F(PromoCatalogueTest, ACacheThatDoesNotParseStopsThePassAndStartsNoRefresh) {
    http.serveCatalogue(2);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // boot reads it.
    std::ofstream(cache()) << "{ half a catalogue";
    Handler& h = boot(http.url("/catalogue.json"));
    settle();
    EXPECT_FALSE(h._currentDesc);
    EXPECT_EQ(count(kParseError), 1u);
    EXPECT_EQ(count("MoreAppsPage: desciptor is NULL"), 1u);
    // An unreadable cache ends the run's work before any request, and the file stays as it was; it
    // is not replaced by the good catalogue the server offers.
    EXPECT_EQ(http.hitCount("/catalogue.json"), 0);
    EXPECT_EQ(readAll(cache()), "{ half a catalogue");
}

TEST_F(PromoCatalogueTest, IconFailuresAreLoggedAndLeaveTheAppUnlisted) {
    nlohmann::json list = nlohmann::json::array();
    auto app = [&](int i, const std::string& url) {
        list.push_back({{"AppTitle", "App " + std::to_string(i)},
                        {"Image_1_Url", url},
                        {"Id", "com.example.app" + std::to_string(i)}});
    };
    http.set("/text.png", {200, "this is not a picture", "text/plain"});
    // 5000 bytes against the fixture's icon cap of 4000.
    http.set("/huge.png", {200, std::string(5000, 'p'), "image/png"});
    http.setPng("/fine.png", 12, 7);
    app(0, http.url("/text.png"));    // stored as downloaded; shows no picture
    app(1, http.url("/huge.png"));    // over promo.icon_max_bytes
    app(2, refusedUrl("/icon.png"));  // no connection
    app(3, "file:///etc/hostname");   // downloaded URLs are http or https only
    app(4, http.url("/missing.png")); // a 404 page is stored like any body
    app(5, http.url("/fine.png"));
    list.push_back({{"AppTitle", "No icon"}, {"Id", "com.example.none"}}); // no URL at all
    http.set("/catalogue.json", {200, nlohmann::json{{"Version", 1}, {"AppsList-Android", list}}.dump()});

    Handler& h = boot(http.url("/catalogue.json"));
    settle();
    // An app is listed once its icon file is stored, whether or not the bytes are a picture. That
    // keeps 0 and 4, whose files hold plain text and an HTML page.
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 4, 5}));
    EXPECT_EQ(files(), (std::vector<std::string>{"MoreAppIcon_0.png", "MoreAppIcon_4.png", "MoreAppIcon_5.png",
                                                 "Vellard_MoreApps.json"}));
    EXPECT_EQ(readAll(icon(0)), "this is not a picture");
    // Apps 1, 2 and 3, and the entry without a URL.
    EXPECT_EQ(count("MoreAppsPage: Failded to load image"), 4u);
    EXPECT_EQ(count("catalogue.json: Error: the response is larger than 4000 bytes"), 1u);
    int named = 0;
    // Finding the prefix at position 0 is a starts-with test, so the reason after it may differ
    // between failures.
    for (auto& l : log) named += l.rfind("catalogue.json: Error: ", 0) == 0;
    EXPECT_EQ(named, 4); // the catalogue's file name, whichever icon failed
    // App 0 is preset without a picture: its file is no PNG.
    ASSERT_TRUE(h.itemData);
    EXPECT_FALSE(h.itemData->iconPicture);
    EXPECT_TRUE(Handler::iconPicture(5));
}

TEST_F(PromoCatalogueTest, TheBundledCatalogueWorksOfflineWithItsIconFiles) {
    Handler& h = boot("file://assets/promo/catalogue.json");
    settle();
    ASSERT_TRUE(h._currentDesc);
    EXPECT_EQ(h._currentDesc->AppsCount, 5);
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 1, 2, 3, 4}));
    // Five icons and the catalogue, stored in the data folder just as after a network download.
    EXPECT_EQ(files().size(), 6u);
    EXPECT_EQ(readAll(icon(2)), readAll(WS_DEFAULT_ASSET_DIR "/promo/icons/tramtown.png"));
    EXPECT_EQ(count("MoreAppsPage: Failded to load image"), 0u);
}

// ---- the page -----------------------------------------------------------------------------

class PromoPageTest : public PromoFixture {
public:
    // Boots a run with this many catalogue apps, of which the given packages count as installed,
    // and returns the handler ready to promote. The packages must be set before boot because the
    // list is built while the downloads finish. newRun does not reload the settings, so each call
    // overwrites the previous list, with "[]" when none are given.
    Handler& listed(int apps, const std::vector<std::string>& installed = {}) {
        std::string list;
        for (auto& p : installed) list += (list.empty() ? "" : ", ") + ("\"" + p + "\"");
        std::string err;
        EXPECT_TRUE(Settings::get().set("platform.installed_packages", "[" + list + "]", &err)) << err;
        http.serveCatalogue(apps);
        Handler& h = boot(http.url("/catalogue.json"));
        settle();
        // Show_My_Cross_Promo refuses while this class-wide flag is off.
        Handler::_start_My_cp = true;
        return h;
    }
    // The handler's object is looked up in the persistent scene although the scene text declares
    // it in an ordinary one. The lookup result is dereferenced directly, so call this only after a
    // boot.
    SceneObject& dialog() { return *engine->persistentScene().findPath("/CrossPromo/Canvas/Dialog"); }
    std::string title() {
        return engine->persistentScene()
            .findPath("/CrossPromo/Canvas/Dialog/Title")
            ->getComponent<Text>()
            ->text;
    }
};

TEST_F(PromoPageTest, SequenceModeWalksTheListAndWraps) {
    Handler& h = listed(4, {"com.example.app0", "com.example.app2"});
    ASSERT_EQ(h.Not_installed_Apps, (std::vector<int>{1, 3}));
    std::vector<int> shown;
    std::vector<std::string> titles;
    for (int i = 0; i < 5; ++i) {
        h.Show_My_Cross_Promo(false);
        // index_of_promo is an index into the catalogue, not a position in Not_installed_Apps: the
        // first call gives 1, not 0.
        shown.push_back(h.index_of_promo);
        titles.push_back(title());
    }
    EXPECT_EQ(shown, (std::vector<int>{1, 3, 1, 3, 1}));
    EXPECT_EQ(titles, (std::vector<std::string>{"App 1", "App 3", "App 1", "App 3", "App 1"}));
    EXPECT_EQ(count("4"), 5u);
    EXPECT_EQ(prefs().getInt("is_cross_promo_available"), 1);
    EXPECT_TRUE(dialog().activeSelf());
    auto* icon = engine->persistentScene().findPath("/CrossPromo/Canvas/Dialog/Icon")->getComponent<Image>();
    ASSERT_TRUE(icon->runtimePicture());
    // Icon i is served 8 + i pixels wide, so a width identifies the app it belongs to.
    EXPECT_EQ(icon->runtimePicture()->width, 9); // app 1's icon at its own size
}

TEST_F(PromoPageTest, RandomModeNeverDrawsTheLastEntry) {
    Handler& h = listed(3);
    std::set<int> drawn;
    // Enough draws that an index within the range is practically certain to turn up, which lets
    // the exact set be compared.
    for (int i = 0; i < 300; ++i) {
        h.Show_My_Cross_Promo(true);
        drawn.insert(h.index_of_promo);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
    // Random mode leaves the position used by sequence mode at its starting value.
    EXPECT_EQ(h.index_Not_installed_Apps, -1);

    // Replaces the engine, so the handler reference taken above must not be used after this.
    newRun(false);
    Handler& one = listed(2, {"com.example.app0"});
    one.Show_My_Cross_Promo(true);
    // With a single listed app, that app is drawn even though it is also the last entry.
    EXPECT_EQ(one.index_of_promo, 1);
}

TEST_F(PromoPageTest, RefusedWhenNothingIsListedOrPromotionsAreNotAllowed) {
    Handler& h = listed(2, {"com.example.app0", "com.example.app1"});
    EXPECT_TRUE(h.Not_installed_Apps.empty());
    // Holds the answer of the latest check, here for app 1, which is installed.
    EXPECT_TRUE(h.is_app_installed);
    h.Show_My_Cross_Promo(false);
    EXPECT_EQ(count("Not_Ready_Yet!!!"), 1u);
    EXPECT_EQ(prefs().getInt("is_cross_promo_available"), 0);
    EXPECT_FALSE(dialog().activeSelf());

    newRun(false);
    Handler& gated = listed(2);
    Handler::_start_My_cp = false;
    // Set to 1 beforehand, so that reading 0 afterwards proves the refusal writes the preference
    // and does not merely leave it alone.
    prefs().setInt("is_cross_promo_available", 1);
    gated.Show_My_Cross_Promo(false);
    EXPECT_EQ(count("Not_Ready_Yet!!!"), 1u);
    EXPECT_EQ(prefs().getInt("is_cross_promo_available"), 0);
    // The refusal comes before an app is chosen.
    EXPECT_EQ(gated.index_of_promo, -1);
    EXPECT_FALSE(dialog().activeSelf());
}

TEST_F(PromoPageTest, OffAndroidEveryAppCountsAsNotInstalled) {
    // Set before listed, since the installed check runs while the list is built. TearDown puts the
    // platform back.
    Application::platform = Platform::IOS;
    Handler& h = listed(2, {"com.example.app0", "com.example.app1"});
    EXPECT_EQ(h.Not_installed_Apps, (std::vector<int>{0, 1}));
    EXPECT_FALSE(h.CheckAppInstallation("com.example.app0"));
    Application::platform = Platform::Android;
    EXPECT_TRUE(h.CheckAppInstallation("com.example.app0"));
    EXPECT_FALSE(h.CheckAppInstallation("com.example.other"));
    // Follows the check just made for the unknown package, replacing the true left by the one
    // before it.
    EXPECT_FALSE(h.is_app_installed);
}

TEST_F(PromoPageTest, TheButtonClosesTheDialogWithItsAnimationAndOpensTheStorePage) {
    Handler& h = listed(3, {"com.example.app0"});
    // Before any promotion the preset app 0 (installed or not) is what the button opens.
    h._Cross_Promo_Button_Click();
    ASSERT_EQ(UrlOpener::opened().size(), 1u);
    EXPECT_EQ(UrlOpener::opened()[0].url, "market://details?id=com.example.app0");

    // App 0 is installed, so the list is 1, 2 and the first promotion is app 1.
    h.Show_My_Cross_Promo(false);
    EXPECT_EQ(h.index_of_promo, 1);
    advance(0.5);
    auto* animator = dialog().getComponent<Animator>();
    EXPECT_EQ(animator->currentState(), "Shown");
    // Clicking the component instead of calling the handler also tests the onClick entry in the
    // scene text.
    engine->persistentScene().findPath("/CrossPromo/Canvas/Dialog/Get")->getComponent<Button>()->click();
    EXPECT_EQ(UrlOpener::opened().back().url, "market://details?id=com.example.app1");
    frames(2);
    EXPECT_TRUE(dialog().activeSelf()); // still playing its closing animation
    EXPECT_EQ(animator->currentState(), "Closing");
    // The object is switched off only when the closing state ends, which also logs the single
    // "State Exit".
    advance(0.5);
    EXPECT_FALSE(dialog().activeSelf());
    EXPECT_EQ(count("State Exit"), 1u);
}

TEST_F(PromoPageTest, AnIdThatIsNotAPackageNameNeverReachesTheOpener) {
    // Each id breaks the form of a package name in its own way: shell text, a path, an extra query
    // parameter, nothing at all, an empty first or middle part, or a part starting with a digit.
    for (std::string bad :
         {"com.example.app; rm -rf /", "com.example/../x", "com.example.app&hl=xx", "", ".a", "a..b", "1a.b"}) {
        SCOPED_TRACE(bad);
        newRun(false);
        http.set("/catalogue.json",
                 {200, nlohmann::json{{"AppsList-Android",
                                       {{{"AppTitle", "X"}, {"Image_1_Url", http.url("/i.png")}, {"Id", bad}}}}}
                           .dump()});
        // A valid icon gets the app listed and preset, so the id is the only thing left to refuse.
        http.setPng("/i.png", 4, 4);
        Handler& h = boot(http.url("/catalogue.json"));
        settle();
        // newRun does not empty the record of opened links, so it is cleared here.
        UrlOpener::clearOpened();
        h.getBtnAction();
        EXPECT_TRUE(UrlOpener::opened().empty());
        int refused = 0;
        for (auto& l : log) refused += l.rfind("MoreAppsPage: store link refused", 0) == 0;
        EXPECT_EQ(refused, 1);
    }
}

TEST_F(PromoPageTest, InstanceIsTheFirstHandlerAndSurvivesLoads) {
    Handler& h = listed(1);
    scenes["Other"] = R"({"objects": [{"name": "X", "components": []}]})";
    // Replaces the ordinary scene; the handler stays because it lives in the persistent one.
    ASSERT_TRUE(engine->loadSceneNow("Other"));
    frames(1);
    EXPECT_EQ(Handler::instance(), &h);
    ASSERT_TRUE(engine->loadSceneNow("Promo")); // the first scene again: a second handler comes
    frames(1);
    EXPECT_EQ(Handler::instance(), &h);
}

// ---- the dialog switcher ------------------------------------------------------------------

class AdDialogTest : public PromoFixture {
public:
    // The base SetUp comes first because boot needs its engine. The refused URL keeps a catalogue
    // from arriving, and the single frame run by boot is enough for the switcher's start to have
    // run.
    void SetUp() override {
        PromoFixture::SetUp();
        boot(refusedUrl("/catalogue.json"));
        screens = engine->persistentScene().findPath("/CrossPromo")->getComponent<AdScreenHandler>();
    }
    SceneObject& dialog(int i) {
        return *engine->persistentScene().findPath(i == 0 ? "/CrossPromo/Canvas/Dialog"
                                                          : "/CrossPromo/Canvas/Other");
    }
    // Owned by the engine's scene; valid until TearDown or newRun.
    AdScreenHandler* screens = nullptr;
};

TEST_F(AdDialogTest, StartHidesEveryDialogAndCloseWaitsForTheAnimation) {
    EXPECT_FALSE(dialog(0).activeSelf());
    EXPECT_FALSE(dialog(1).activeSelf()); // stored active in the scene
    screens->showDialog(0);
    EXPECT_TRUE(dialog(0).activeSelf());
    EXPECT_TRUE(dialog(0).getComponent<Animator>()->getBool("Open"));
    advance(0.5);
    // Only clears the animator's Open flag. Three frames later the dialog is still active, and it
    // is switched off when the closing animation has run out.
    screens->hideDialog();
    EXPECT_FALSE(dialog(0).getComponent<Animator>()->getBool("Open"));
    frames(3);
    EXPECT_TRUE(dialog(0).activeSelf());
    EXPECT_EQ(count("State Exit"), 0u);
    advance(0.5);
    EXPECT_FALSE(dialog(0).activeSelf());
    EXPECT_EQ(count("State Exit"), 1u);
    // Waits well past the animation to show that the exit is reported once and not on each later
    // frame.
    advance(1.0);
    EXPECT_EQ(count("State Exit"), 1u);
}

TEST_F(AdDialogTest, HideBeforeAnyShowActsOnDialogZeroAndOnlyTheLastOpenedCloses) {
    // Opens the dialog by hand, without showDialog, so hideDialog has only its initial selection,
    // index 0, to work with.
    dialog(0).setActive(true);
    dialog(0).getComponent<Animator>()->setBool("Open", true);
    advance(0.5);
    screens->hideDialog();
    advance(0.6);
    EXPECT_FALSE(dialog(0).activeSelf());
    EXPECT_EQ(count("State Exit"), 1u);

    screens->showDialog(0);
    // Showing a second dialog does not hide the first; it only moves the selection. The hide below
    // therefore closes dialog 1 and leaves dialog 0 active.
    screens->showDialog(1);
    advance(0.5);
    screens->hideDialog();
    advance(0.6);
    EXPECT_TRUE(dialog(0).activeSelf());
    EXPECT_FALSE(dialog(1).activeSelf());
    // Hiding keeps the selection instead of resetting it.
    EXPECT_EQ(screens->selectedDialogIndex, 1);
}

} // namespace
} // namespace ws::test
