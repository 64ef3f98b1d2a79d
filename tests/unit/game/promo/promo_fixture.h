/*
 * Gives the promotion tests a scene with the handler and its dialogs, a loopback HTTP server whose
 * replies can change during a test, and a data folder of their own. Tests put replies on the
 * server, boot the scene with a catalogue URL, and call settle to run frames until transfers and
 * routines are done. newRun imitates a restart by rebuilding the engine and resetting the
 * handler's class-wide state, while the server keeps its replies and hit counts. Small size caps
 * and one-second timeouts keep the failure cases quick.
 */
#pragma once
// The promotion handler in a small scene (handler, dialog switcher, dialog with icon, title and
// button) against a real catalogue server on 127.0.0.1, in a fresh data folder.
#include "engine/net/http.h"
#include "engine/platform/platform_services.h"
#include "engine/prefs/preference_store.h"
#include "engine/render/png_io.h"
#include "engine/settings/settings.h"
#include "game/ads/ad_screen_handler.h"
#include "game/game_types.h"
#include "game/promo/cross_promo_handler.h"
#include "tests/unit/support/engine_fixture.h"
#include "tests/unit/support/http_server.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

namespace ws::test {

// Makes a plain picture with 200 in all four channels. Pictures differ only in size, so tests tell
// icons apart by their dimensions or encoded bytes.
inline std::vector<uint8_t> pngBytes(int w, int h) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.assign(size_t(w) * size_t(h) * 4, 200);
    std::vector<uint8_t> out;
    std::string err;
    encodePng(img, out, err);
    return out;
}

inline std::string readAll(const std::filesystem::path& p) {
    // Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an
    // empty string, not as an error.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Paths the server answers, changeable while it runs.
class CatalogueServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::string type = "application/json";
    };
    CatalogueServer() {
        // The fixed routes are registered before the catch-all because the first matching route
        // answers. Requests to them are not counted in hits.
        server.routes().Get("/loop",
                            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        server.routes().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            // Announces 400 bytes, sends 20 and then returns false, which drops the connection, so
            // the client sees a body shorter than its declared length.
            res.set_content_provider(400, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
                sink.write("{\"Version\": 1, \"Apps", 20);
                return false;
            });
        });
        // Everything else: what set() gave, else a 404 page.
        server.routes().Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
            // Requests are handled on the server's threads while the test changes replies from its
            // own, so both maps are used under this lock.
            std::lock_guard lock(mutex);
            // Counted before the lookup, so requests that end in a 404 are included.
            ++hits[req.path];
            auto it = replies.find(req.path);
            if (it == replies.end()) {
                res.status = 404;
                res.set_content("<html>not found</html>", "text/html");
                return;
            }
            res.status = it->second.status;
            res.set_content(it->second.body, it->second.type);
        });
        // Started last, once the routes are in place.
        server.start();
    }
    void set(const std::string& path, Reply r) {
        std::lock_guard lock(mutex);
        replies[path] = std::move(r);
    }
    void setPng(const std::string& path, int w, int h) {
        auto bytes = pngBytes(w, h);
        set(path, {200, std::string(bytes.begin(), bytes.end()), "image/png"});
    }
    int hitCount(const std::string& path) {
        std::lock_guard lock(mutex);
        // A path that was never requested gives 0; the lookup adds an entry for it.
        return hits[path];
    }
    std::string url(const std::string& path) const { return server.url(path); }

    // A catalogue of `n` apps with ids com.example.app<i> and icons /icon<i>.png.
    std::string catalogue(int n, int version = 1) const {
        // The same arguments give the same text each time, so tests can compare the cached file
        // with a second call. Both platform lists get the same apps.
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"AppTitle", "App " + std::to_string(i)},
                            {"Image_1_Url", url("/icon" + std::to_string(i) + ".png")},
                            {"Id", "com.example.app" + std::to_string(i)}});
        return nlohmann::json{{"Version", version}, {"AppsList-Android", list}, {"AppsList-iOS", list}}.dump();
    }
    void serveCatalogue(int n, int version = 1) {
        set("/catalogue.json", {200, catalogue(n, version)});
        // Widths start at 8 and grow by one per app, so icon 1 is 9 by 6. Icons left from a longer
        // catalogue stay on the server.
        for (int i = 0; i < n; ++i) setPng("/icon" + std::to_string(i) + ".png", 8 + i, 6);
    }

    LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, Reply> replies;
    std::map<std::string, int> hits;
};

class PromoFixture : public EngineFixture {
public:
    // Prepares settings, folder and platform before the engine starts, since code run under it
    // reads them. The caps of 4000 and 6000 bytes are what the oversized replies in the tests are
    // measured against.
    void SetUp() override {
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(),
                             {"net.timeout=1", "net.connect_timeout=1", "promo.icon_max_bytes=4000",
                              "promo.catalogue_max_bytes=6000"},
                             false);
        // Process id and test name keep test processes running side by side out of each other's
        // folders.
        dataDir = std::filesystem::temp_directory_path() /
                  ("ws_promo_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        Application::dataPath = dataDir;
        Application::platform = Platform::Android;
        Cross_Promo_Handler::resetForNewRun();
        UrlOpener::clearOpened();
        EngineFixture::SetUp();
        registerGameTypes();
        setPrefs(nullptr);
    }
    // Stops the engine before its data folder is deleted, then restores the platform, path and
    // settings, which are shared by the whole process and would otherwise leak into later tests.
    void TearDown() override {
        EngineFixture::TearDown();
        setPrefs(nullptr);
        Application::platform = Platform::Desktop;
        Application::dataPath.clear();
        Cross_Promo_Handler::resetForNewRun();
        std::filesystem::remove_all(dataDir);
        Settings::get().load(WS_DEFAULT_ASSET_DIR "/settings.toml", std::filesystem::path(), {}, false);
    }

    // A fresh process's state: new engine, class-wide state reset; the data folder kept or emptied.
    void newRun(bool keepData) {
        // Ends the old engine before touching its files. Handler and scene references from the
        // earlier run are dead from here on; settings and the record of opened links carry over.
        EngineFixture::TearDown();
        if (!keepData) {
            std::filesystem::remove_all(dataDir);
            std::filesystem::create_directories(dataDir);
        }
        Cross_Promo_Handler::resetForNewRun();
        log.clear();
        EngineFixture::SetUp();
        registerGameTypes();
        setPrefs(nullptr);
    }

    static std::string scene(const std::string& url) {
        // The URL is pasted into the JSON text as it is, so it must not contain characters that
        // need escaping. Both dialogs are left active here, which lets tests see the switcher hide
        // them at start.
        return R"({"objects": [
          {"name": "CrossPromo", "components": [
             {"type": "Cross_Promo_Handler", "logOn": true, "configFileUrl": ")" +
               url + R"(",
              "ItemView_": "/CrossPromo/Canvas/Dialog", "AdScreenHandler_": "/CrossPromo"},
             {"type": "AdScreenHandler", "dialogAnimator": ["/CrossPromo/Canvas/Dialog", "/CrossPromo/Canvas/Other"]}],
           "children": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
             {"name": "Dialog", "components": [
                {"type": "RectTransform", "sizeDelta": [400, 300]},
                {"type": "Animator", "controller": "PromoDialog", "unscaledTime": true},
                {"type": "ItemView", "icon": "/CrossPromo/Canvas/Dialog/Icon",
                 "appName": "/CrossPromo/Canvas/Dialog/Title", "btn": "/CrossPromo/Canvas/Dialog/Get"}],
              "children": [
                {"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]},
                {"name": "Title", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
                {"name": "Get", "components": [{"type": "RectTransform"}, {"type": "Image"},
                   {"type": "Button", "onClick": [{"target": "/CrossPromo", "op": "_Cross_Promo_Button_Click"}]}]}]},
             {"name": "Other", "components": [
                {"type": "RectTransform"}, {"type": "Animator", "controller": "PromoDialog", "unscaledTime": true}]}]}]}]})";
    }

    // Loads the handler's scene: its start runs in the first frame.
    Cross_Promo_Handler& boot(const std::string& url) {
        scenes["Promo"] = scene(url);
        EXPECT_TRUE(engine->loadSceneNow("Promo"));
        frames(1);
        auto* h = Cross_Promo_Handler::instance();
        EXPECT_NE(h, nullptr);
        return *h;
    }

    // Runs frames until no transfer and no routine is left (or 5 s pass).
    void settle() {
        auto& client = engine->module<NetModule>()->client();
        // Counts idle frames in a row. One is not enough, because a finished transfer may lead to
        // further work in a following frame; new activity sets the count back to 0.
        int quiet = 0;
        for (int i = 0; i < 2500 && quiet < 3; ++i) {
            frames(1);
            quiet = (client.activeCount() == 0 && engine->routineCount() == 0) ? quiet + 1 : 0;
            // Frames alone take almost no real time, so the pause lets the network progress. 2500
            // rounds of 2 ms make up the 5 s limit.
            if (quiet == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(quiet, 3) << "downloads still running";
    }

    // Counts lines equal to the whole text, not lines containing it.
    size_t count(const std::string& line) const { return size_t(std::count(log.begin(), log.end(), line)); }
    std::filesystem::path cache() const { return dataDir / "Vellard_MoreApps.json"; }
    std::filesystem::path icon(int i) const { return dataDir / ("MoreAppIcon_" + std::to_string(i) + ".png"); }
    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dataDir)) {
            auto name = e.path().filename().string();
            // Skips the preference database and side files sharing its name, leaving what the
            // promotion code stored.
            if (name.rfind("prefs.sqlite3", 0) != 0) out.push_back(name);
        }
        // Directory order is unspecified, so the names are sorted to make comparison with a fixed
        // list possible.
        std::sort(out.begin(), out.end());
        return out;
    }

    // One server per test, kept across newRun, so its port and therefore the icon URLs stay the
    // same between runs.
    CatalogueServer http;
    std::filesystem::path dataDir;
};

} // namespace ws::test
