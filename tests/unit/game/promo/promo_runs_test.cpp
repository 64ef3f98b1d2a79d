// The update cycle across runs of the real executable on one data folder.
#include "tests/unit/game/promo/promo_fixture.h"
#include "tests/unit/support/game_process.h"

namespace ws::test {
namespace {

// Starts the real executable against a folder under base and judges each run by its output, the
// files it leaves and the number of catalogue requests. What one run hands to the next lives in
// the data folder, while the server in http changes its catalogue between runs and goes on
// counting hits, so the order of serving and running matters.
class PromoRunsTest : public ::testing::Test {
public:
    void SetUp() override {
        // The process id keeps test processes that run side by side out of each other's folder;
        // the removal below clears what an earlier process with the same id left.
        base = std::filesystem::temp_directory_path() / ("ws_promo_runs_" + std::to_string(::getpid()));
        std::filesystem::remove_all(base);
        std::filesystem::create_directories(base);
    }
    void TearDown() override { std::filesystem::remove_all(base); }

    GameRun run(const std::filesystem::path& data, const std::string& url) {
        return runGame({"--headless", "--device", "android", "--data-dir", data.string(), "--scenario",
                        WS_TEST_DATA_DIR "/promo/boot_and_wait.scn", "--set", "promo.catalogue_url=" + url},
                       base / "out.txt");
    }
    static std::vector<std::string> promoFiles(const std::filesystem::path& dir) {
        std::vector<std::string> out;
        for (auto& e : std::filesystem::directory_iterator(dir)) {
            auto name = e.path().filename().string();
            // A prefix test, so side files that the database puts next to prefs.sqlite3 are
            // skipped too. Directory order is unspecified, hence the sort before lists are
            // compared.
            if (name.rfind("prefs.sqlite3", 0) != 0) out.push_back(name);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    static size_t at(const std::string& output, const std::string& line) {
        // The leading "\nI " and the closing newline force a whole-line match, so a count of 3 is
        // not found inside 13.
        return output.find("\nI " + line + "\n");
    }

    std::filesystem::path base;
    CatalogueServer http;
};

TEST_F(PromoRunsTest, FirstRunCachesTheNextStartsFromTheCacheAndRefreshesOnce) {
    const auto data = base / "data";
    http.serveCatalogue(3);
    GameRun first = run(data, http.url("/catalogue.json"));
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(at(first.output, "MoreAppsPage: First time file load"), std::string::npos) << first.output;
    EXPECT_EQ(promoFiles(data), (std::vector<std::string>{"MoreAppIcon_0.png", "MoreAppIcon_1.png",
                                                          "MoreAppIcon_2.png", "Vellard_MoreApps.json"}));
    EXPECT_EQ(http.hitCount("/catalogue.json"), 1);

    // One app fewer than before, so MoreAppIcon_2.png has to disappear.
    http.serveCatalogue(2, 9);
    GameRun second = run(data, http.url("/catalogue.json"));
    ASSERT_EQ(second.exitCode, 0) << second.output;
    const size_t fromCache = at(second.output, "3_currentDesc.AppsCount");
    const size_t refreshed = at(second.output, "2_currentDesc.AppsCount");
    ASSERT_NE(fromCache, std::string::npos) << second.output;
    ASSERT_NE(refreshed, std::string::npos) << second.output;
    EXPECT_LT(fromCache, refreshed);
    EXPECT_EQ(at(second.output, "MoreAppsPage: First time file load"), std::string::npos);
    // The count spans both runs: one request from each.
    EXPECT_EQ(http.hitCount("/catalogue.json"), 2);
    EXPECT_EQ(promoFiles(data),
              (std::vector<std::string>{"MoreAppIcon_0.png", "MoreAppIcon_1.png", "Vellard_MoreApps.json"}));
    EXPECT_EQ(readAll(data / "Vellard_MoreApps.json"), http.catalogue(2, 9));
}

TEST_F(PromoRunsTest, OfflineOnAFirstRunWritesNothing) {
    const auto data = base / "offline";
    GameRun r = run(data, refusedUrl("/catalogue.json"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Only base was created here and directory_iterator throws on a missing folder, so even an
    // offline run has to create its data folder.
    EXPECT_TRUE(promoFiles(data).empty());
    EXPECT_EQ(r.output.find("_currentDesc.AppsCount"), std::string::npos);
}

} // namespace
} // namespace ws::test
