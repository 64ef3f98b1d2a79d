/*
 * Tests how UrlOpener turns a link into a web address and hands it to an outside program. In
 * Launch mode open starts the set program as a child, and reapChildren(true) waits for it and logs
 * a bad exit; in Record mode open starts nothing and lists the link with its address in opened().
 * The fixture can put a shell script in the program's place and collects log lines, so tests
 * compare the arguments that arrived and the messages. Mode, program and opened list outlive a
 * test, so the fixture resets them.
 */
#include "engine/core/registry.h"
#include "engine/log/log.h"
#include "engine/platform/platform_services.h"
#include "engine/settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace ws {
namespace {

namespace fs = std::filesystem;

class UrlOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setStderrEnabled(false);
        sub = Log::subscribe([this](const LogMessage& m) { log.push_back(m.text); });
        Settings::get().load(Assets::path("settings.toml"), fs::path(), {}, false);
        std::string pattern = (fs::temp_directory_path() / "ws-opener-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        UrlOpener::clearOpened();
        // Tests start in Record mode, so one that does not ask for Launch cannot start a program.
        UrlOpener::setMode(UrlOpener::Mode::Record);
    }
    void TearDown() override {
        // Waits for children first: the script writes argv into dir, which is removed below. The
        // log callback holds this, so it must be unsubscribed before the fixture goes.
        UrlOpener::reapChildren(true);
        UrlOpener::setMode(UrlOpener::Mode::Record);
        UrlOpener::setProgram("xdg-open");
        Log::unsubscribe(sub);
        Log::setStderrEnabled(true);
        fs::remove_all(dir);
    }
    // A stand-in for xdg-open that writes how many arguments it got and each one, NUL-ended.
    std::string fakeOpener(int exitCode = 0) {
        // The shell's printf repeats its format for each argument, so a call with one link writes
        // 1, NUL, the link, NUL.
        fs::path script = dir / "opener";
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\0' \"$#\" \"$@\" > '" << (dir / "argv").string() << "'\n"
                              << "exit " << exitCode << "\n";
        // Starting the script directly needs the execute bit. The stream above is a temporary and
        // closed by now; Linux refuses to run a file that is open for writing.
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    // Splits on NUL, the one byte an argument cannot hold, so spaces and quotes in a link survive.
    // The last NUL ends an item and adds no empty one; without an argv file the result is empty.
    std::vector<std::string> receivedArgs() {
        std::ifstream in(dir / "argv", std::ios::binary);
        std::vector<std::string> out;
        std::string item;
        while (std::getline(in, item, '\0')) out.push_back(item);
        return out;
    }
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }

    fs::path dir;
    std::vector<std::string> log;
    int sub = 0;
};

// The link reaches the opener as its one and only argument, byte for byte: nothing on the way
// treats it as shell text, so none of its commands run.
TEST_F(UrlOpenerTest, ShellMetacharactersReachTheOpenerAsOneArgument) {
    UrlOpener::setMode(UrlOpener::Mode::Launch);
    UrlOpener::setProgram(fakeOpener());
    const std::string d = dir.string();
    const std::string urls[] = {
        "https://x.invalid/a;touch /tmp/pwned$(id)",
        "https://x.invalid/?q=$(touch " + d + "/pwned1)&r=`touch " + d + "/pwned2`",
        "http://x.invalid/a|touch " + d + "/pwned3 && touch " + d + "/pwned4 # \"quoted\" 'single' \\back *",
        "https://x.invalid/${IFS}$HOME/>" + d + "/pwned5",
    };
    for (const auto& url : urls) {
        SCOPED_TRACE(url);
        // Removes the previous link's output, so a launch that writes nothing cannot pass on old
        // data. The new file is read only after reapChildren has waited for the script to finish.
        fs::remove(dir / "argv");
        ASSERT_TRUE(UrlOpener::open(url));
        UrlOpener::reapChildren(true);
        auto args = receivedArgs();
        ASSERT_EQ(args.size(), 2u);
        EXPECT_EQ(args[0], "1");
        EXPECT_EQ(args[1], url);
    }
    for (int i = 1; i <= 5; ++i) EXPECT_FALSE(fs::exists(dir / ("pwned" + std::to_string(i)))) << i;
    EXPECT_EQ(UrlOpener::runningChildren(), 0u);
}

TEST_F(UrlOpenerTest, StoreLinksBecomeTheStoresWebPageAndOtherSchemesAreRefused) {
    ASSERT_TRUE(Settings::get().set("store.web_base", "https://store.example.invalid/apps/details?id="));
    ASSERT_TRUE(Settings::get().set("store.web_search_base", "https://store.example.invalid/search?q="));
    struct Case {
        std::string url;
        std::string address; // empty: refused
        std::string why = {};
    };
    // The details base ends in id=, so the id value is joined straight to it and other parameters
    // follow: hl=en&id=a.b becomes a.b&hl=en. Accepted http and https links keep their spelling,
    // capitals included. The last link has 18 + 20000 = 20018 bytes, over the limit of 16384.
    const Case cases[] = {
        {"market://details?id=com.example.train",
         "https://store.example.invalid/apps/details?id=com.example.train"},
        {"market://details?id=com.example.train&hl=en",
         "https://store.example.invalid/apps/details?id=com.example.train&hl=en"},
        {"market://details?hl=en&id=a.b", "https://store.example.invalid/apps/details?id=a.b&hl=en"},
        {"MARKET://details?id=a.b", "https://store.example.invalid/apps/details?id=a.b"},
        {"market://search?q=pub:Example Games", "https://store.example.invalid/search?q=pub:Example Games"},
        {"market://details", "", "store link without id="},
        {"market://details?name=x", "", "store link without id="},
        {"market://dev?id=123", "", "unsupported store link \"dev\""},
        {"https://example.invalid/privacy.html", "https://example.invalid/privacy.html"},
        {"HTTP://EXAMPLE.INVALID/", "HTTP://EXAMPLE.INVALID/"},
        {"file:///etc/passwd", "", "only http, https and market links are opened"},
        {"javascript:alert(1)", "", "only http, https and market links are opened"},
        {"--help", "", "only http, https and market links are opened"},
        {"", "", "only http, https and market links are opened"},
        {"https://x.invalid/a\nb", "", "the link holds a control character"},
        {"market://details?id=a%0a\r", "", "the link holds a control character"},
        {"https://x.invalid/" + std::string(20000, 'a'), "", "the link is longer than 16384 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string why;
        EXPECT_EQ(UrlOpener::webAddress(c.url, why), c.address);
        EXPECT_EQ(why, c.why);
        // Leaves at most this link in the list, so its size tells whether open recorded it. open
        // has to accept exactly the links for which webAddress gives an address.
        UrlOpener::clearOpened();
        EXPECT_EQ(UrlOpener::open(c.url), !c.address.empty());
        EXPECT_EQ(UrlOpener::opened().size(), c.address.empty() ? 0u : 1u);
        if (!c.address.empty()) {
            EXPECT_EQ(UrlOpener::opened()[0].url, c.url);
            EXPECT_EQ(UrlOpener::opened()[0].address, c.address);
        }
    }
    // A store page setting that is not a web address does not get through either.
    ASSERT_TRUE(Settings::get().set("store.web_base", "file:///tmp/x?id="));
    EXPECT_FALSE(UrlOpener::open("market://details?id=a.b"));
    EXPECT_TRUE(
        logged("UrlOpener: refused to open \"market://details?id=a.b\": only http, https and market links "
               "are opened"));
    ASSERT_TRUE(Settings::get().set("store.web_base", ""));
    EXPECT_FALSE(UrlOpener::open("market://details?id=a.b"));
    EXPECT_TRUE(
        logged("UrlOpener: refused to open \"market://details?id=a.b\": no store web page is configured "
               "(store.web_base)"));
}

TEST_F(UrlOpenerTest, RecordModeStartsNothing) {
    // This script would leave an argv file behind if it ran, which gives the check below something
    // to look for.
    UrlOpener::setProgram(fakeOpener());
    EXPECT_TRUE(UrlOpener::open("https://example.invalid/"));
    EXPECT_EQ(UrlOpener::runningChildren(), 0u);
    EXPECT_FALSE(fs::exists(dir / "argv"));
    EXPECT_TRUE(logged("Opening URL https://example.invalid/"));
}

// A failure of the opener is reported, not taken for success.
TEST_F(UrlOpenerTest, OpenerFailuresAreLogged) {
    UrlOpener::setMode(UrlOpener::Mode::Launch);
    UrlOpener::setProgram((dir / "missing-opener").string());
    // A program that cannot be started has to fail inside open, before any reaping, with the
    // system's reason in the log.
    EXPECT_FALSE(UrlOpener::open("https://example.invalid/a"));
    EXPECT_TRUE(
        logged("UrlOpener: cannot start " + (dir / "missing-opener").string() + ": No such file or directory"));

    std::string failing = fakeOpener(3);
    UrlOpener::setProgram(failing);
    // The start succeeds, so open returns true. Status 3 is known only at reaping, and the log
    // line names the link, so the link has to be kept with its child until then.
    EXPECT_TRUE(UrlOpener::open("https://example.invalid/b"));
    UrlOpener::reapChildren(true);
    EXPECT_TRUE(logged("UrlOpener: " + failing + " exited with status 3 for https://example.invalid/b"));
}

} // namespace
} // namespace ws
