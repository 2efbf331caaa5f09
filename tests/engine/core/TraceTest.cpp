#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Runtime.h"
#include "engine/core/Trace.h"

using namespace engine;

TEST(Trace, LinesCarryTheClocksKeepTheirKeysAndEndWithASummary) {
    Runtime rt;
    auto path = std::filesystem::temp_directory_path() / ("trace-test-" + std::to_string(::getpid()) + ".jsonl");
    ASSERT_TRUE(Trace::Open(path.string()));
    rt.Frames(3);
    Trace::Write("hub", {{"event", "onReset"}, {"type", "not the line type"}, {"frame", 99}});
    Trace::Write("hub", {{"event", "onEnterGameplay"}});
    Trace::Close({{"scene", "x"}});
    std::ifstream in(path);
    std::vector<nlohmann::json> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["type"], "hub");
    EXPECT_EQ(lines[0]["frame"], 3);
    EXPECT_EQ(lines[0]["type_"], "not the line type");
    EXPECT_EQ(lines[0]["frame_"], 99);
    EXPECT_DOUBLE_EQ(lines[0]["real"].get<double>(), 0.05);
    EXPECT_EQ(lines[2]["type"], "summary");
    EXPECT_EQ(lines[2]["lines"], 2);
    EXPECT_EQ(lines[2]["counts"]["hub"], 2);
    EXPECT_EQ(lines[2]["scene"], "x");
}

TEST(Trace, UnwritableFileIsReported) {
    std::string error;
    EXPECT_FALSE(Trace::Open("/nonexistent-dir/t.jsonl", &error));
    EXPECT_EQ(error, "cannot write trace file '/nonexistent-dir/t.jsonl'");
    EXPECT_FALSE(Trace::enabled());
}
