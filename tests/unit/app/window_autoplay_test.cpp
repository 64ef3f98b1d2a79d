// The autoplay demo in a real window (CTest case window.autoplay runs these under Xvfb; without a
// display they skip): the same player drives the game visibly and ends the process when its plan
// ends, with the picture asked for or a failure.
#include "engine/render/png_io.h"
#include "tests/unit/support/game_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ws::test::GameRun;
using ws::test::runGame;

class WindowAutoplay : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "no X display (the window.autoplay case provides one)";
        dir = fs::temp_directory_path() / ("ws-winauto-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // A fresh data folder: the first play ever, tutorial included. Coarse fixed steps keep it quick.
    GameRun autoplay(std::vector<std::string> args) {
        std::vector<std::string> all{"--autoplay", "--data-dir",   (dir / "data").string(), "--dt",
                                     "0.05",       "--screenshot", shot().string()};
        all.insert(all.end(), args.begin(), args.end());
        return runGame(all, dir / "out.txt");
    }
    fs::path shot() const { return dir / "shot.png"; }
    fs::path dir;
};

size_t distinctColours(const ws::RgbaImage& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            seen.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        }
    return seen.size();
}

TEST_F(WindowAutoplay, ShotAtDrivesIntoTheLevelAndEndsWithItsPicture) {
    GameRun r = autoplay({"--shot-at", "0.5"});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* step :
         {"autoplay: scene MAinMenu", "autoplay: scene CarChooseScene 1", "autoplay: scene LevelSelection",
          "autoplay: scene GamePlay", "autoplay: shot of level 1 at 0.5 s of driving", "autoplay: peak memory"})
        EXPECT_NE(r.output.find(step), std::string::npos) << step << "\n" << r.output;
    EXPECT_EQ(r.output.find("autoplay: scene LevelEnd"), std::string::npos) << "ran past the shot:\n"
                                                                            << r.output;

    ws::RgbaImage img;
    std::string error;
    ASSERT_TRUE(ws::readPng(shot().string(), img, error)) << error;
    EXPECT_EQ(img.width, 1280);
    EXPECT_EQ(img.height, 720);
    // A drawn 3D level, not a flat screen: the boot and loading screens have a few hundred colours.
    EXPECT_GT(distinctColours(img), 1500u);
}

TEST_F(WindowAutoplay, APlanThatEndsBeforeTheShotFailsWithoutAPicture) {
    GameRun r = autoplay({"--frames", "20", "--shot-at", "5", "--frame-stats"});
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // The frame-time line comes last, once, whatever the plan's outcome.
    const auto stats = r.output.find("frame-stats: frames 20 median ");
    EXPECT_NE(stats, std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("frame-stats:", stats + 1), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("autoplay:", stats), std::string::npos) << "not the last line:\n" << r.output;
    EXPECT_NE(r.output.find("stopped after 20 frames"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("the plan ended before the shot at 5.0 s of driving"), std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(shot()));
}

// The frame log has a line per displayed frame, boot and menus included, each with the scene it
// showed and what the renderer drew: the level's frames draw batches and triangles with the camera
// somewhere, leaving out the batches' faces turned away; the boot's draw none.
TEST_F(WindowAutoplay, TheFrameLogHasALinePerFrameWithWhatTheRendererDid) {
    const fs::path log = dir / "frames.csv";
    GameRun r = autoplay({"--frames", "130", "--shot-at", "60", "--set", "debug.frame_log=" + log.string()});
    ASSERT_NE(r.output.find("frame log: writing"), std::string::npos) << r.output;
    std::ifstream in(log);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::string> columns;
    for (std::stringstream ss(line); std::getline(ss, line, ',');) columns.push_back(line);
    auto column = [&](const char* name) {
        auto it = std::find(columns.begin(), columns.end(), name);
        EXPECT_NE(it, columns.end()) << name;
        return size_t(it - columns.begin());
    };
    const size_t frame = column("frame"), ms = column("ms"), scene = column("scene"),
                 triangles = column("triangles"), batches = column("batches"), backFaces = column("back_faces");
    int rows = 0;
    std::map<std::string, int> drawnInScene, turnedAwayInScene;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        for (std::stringstream ss(line); std::getline(ss, line, ',');) f.push_back(line);
        ASSERT_EQ(f.size(), columns.size()) << line;
        EXPECT_EQ(std::stoi(f[frame]), rows);
        EXPECT_GT(std::stod(f[ms]), 0.0);
        if (std::stoi(f[triangles]) > 0 && std::stoi(f[batches]) > 0) ++drawnInScene[f[scene]];
        if (std::stoi(f[backFaces]) > 0) ++turnedAwayInScene[f[scene]];
        ++rows;
    }
    EXPECT_EQ(rows, 130);
    EXPECT_GT(drawnInScene["GamePlay"], 10) << "the level's frames drew no batches";
    EXPECT_GT(turnedAwayInScene["GamePlay"], 10) << "the level's frames left out no faces turned away";
    EXPECT_EQ(drawnInScene.count("Loading"), 0u);
}

TEST_F(WindowAutoplay, AFrameLogThatCannotBeWrittenIsReportedAndTheRunGoesOn) {
    GameRun r = autoplay({"--frames", "20", "--shot-at", "5", "--frame-stats", "--set",
                          "debug.frame_log=" + (dir / "no" / "such" / "dir" / "frames.csv").string()});
    EXPECT_NE(r.output.find("frame log: cannot write"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("frame-stats: frames 20 median "), std::string::npos) << r.output;
}

} // namespace
