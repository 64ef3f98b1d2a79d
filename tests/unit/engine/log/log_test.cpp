// The log records where a message was logged from: the caller's file and line, never log.h.
#include "engine/log/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ws {
namespace {

// Collects what logSome logs through a subscription that lasts just for the call. Echo to stderr
// is off meanwhile and is then switched on, whatever it was before.
std::vector<LogMessage> capture(const std::function<void()>& logSome) {
    std::vector<LogMessage> got;
    Log::setStderrEnabled(false);
    int sub = Log::subscribe([&](const LogMessage& m) { got.push_back(m); });
    logSome();
    Log::unsubscribe(sub);
    Log::setStderrEnabled(true);
    return got;
}

TEST(LogCaller, EveryFormOfLoggingNamesTheCallersFileAndLine) {
    int line = 0;
    auto got = capture([&] {
        // The first log call stands on the line right after this one, so call i is expected at
        // line + i. The four calls must stay on consecutive lines, in the order of the tables
        // below.
        line = __LINE__ + 1;
        logError("broken {} of {}", 1, "two");
        logInfo("plain");
        Log::error("direct error");
        Log::info("direct info");
    });
    // Stops here on a wrong count, since the loop indexes got up to 3.
    ASSERT_EQ(got.size(), 4u);
    const char* texts[] = {"broken 1 of two", "plain", "direct error", "direct info"};
    const LogKind kinds[] = {LogKind::Error, LogKind::Log, LogKind::Error, LogKind::Log};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(texts[i]);
        EXPECT_EQ(got[size_t(i)].text, texts[i]);
        EXPECT_EQ(got[size_t(i)].kind, kinds[i]);
        EXPECT_NE(got[size_t(i)].stackTrace.find("log_test.cpp:" + std::to_string(line + i)), std::string::npos)
            << got[size_t(i)].stackTrace;
        EXPECT_EQ(got[size_t(i)].stackTrace.find("log.h"), std::string::npos) << got[size_t(i)].stackTrace;
    }
}

} // namespace
} // namespace ws
