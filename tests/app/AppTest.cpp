// The crashcar executable as tools and CI use it: flags, exit codes, and traces that repeat.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {
struct Result {
    int status = -1;
    std::string out, err;
};

// Runs the executable (the build's own unless another copy is named) with `args` (no shell),
// capturing stdout and stderr in files.
Result RunApp(const std::vector<std::string>& args, const fs::path& dir,
              std::string exe = std::string(CRASHCAR_BINARY_DIR) + "/app/crashcar") {
    std::vector<std::string> all{exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // In the test's own directory, so that nothing is found by being near the checkout.
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    pid_t pid = 0;
    Result r;
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) return r;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("crashcar-app-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> Base() {
        return {"--headless", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content", "--data-dir",
                (dir / "data").string()};
    }
    fs::path dir;
};
}  // namespace

TEST_F(AppTest, SameSceneAndSeedGiveTheSameTraceTwice) {
    for (const char* name : {"t1.jsonl", "t2.jsonl"}) {
        auto args = Base();
        for (std::string a : {"--scene", "sample", "--seconds", "5", "--seed", "7", "--trace"}) args.push_back(a);
        args.push_back((dir / name).string());
        Result r = RunApp(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("scene sample, 300 frames"), std::string::npos) << r.out;
    }
    std::string a = ReadFile(dir / "t1.jsonl"), b = ReadFile(dir / "t2.jsonl");
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // Every line is JSON with the frame and both clocks; the last is the summary.
    std::istringstream lines(a);
    std::string line, last;
    while (std::getline(lines, line)) {
        auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j.contains("frame") && j.contains("real") && j.contains("game") && j.contains("type")) << line;
        last = line;
    }
    auto summary = nlohmann::json::parse(last);
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["frames"], 300);
    EXPECT_EQ(summary["seed"], 7);
}

TEST_F(AppTest, BadFlagsAndFilesExitWithStatusTwoAndOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--bogus"}, "unknown flag '--bogus'"},
        {{"--seconds", "soon"}, "--seconds takes a number"},
        {{"--frames"}, "flag --frames needs a value"},
        {{"--at", "1"}, "--at must follow --screenshot FILE"},
        {{"--input", "/nonexistent/input.jsonl", "--frames", "1"}, "cannot read input script"},
        {{"--input", "/dev/zero", "--frames", "1"}, "(larger than 64 MB)"},
        {{"--input", "/", "--frames", "1"}, "(it is a directory)"},
        {{"--trace", "/nonexistent/dir/t.jsonl", "--frames", "1"}, "cannot write trace file"},
        {{"--scene", "no_such_scene", "--frames", "1"}, "no_such_scene"},
        {{"--seconds", "inf"}, "--seconds takes a number of seconds, not 'inf'"},
        {{"--screenshot", "shot.png", "--at", "inf"}, "--at takes a time in seconds, not 'inf'"},
        // A full disk shows only when buffered data is written out; the run is not a success.
        {{"--trace", "/dev/full", "--frames", "2"}, "cannot write trace file '/dev/full': No space left on device"},
        {{"--screenshot", "/dev/full", "--at", "0", "--frames", "2"},
         "cannot write screenshot '/dev/full': No space left on device"},
    };
    for (const Case& c : cases) {
        auto args = Base();
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = RunApp(args, dir);
        EXPECT_EQ(r.status, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // Runs that got as far as rendering also say which renderer they use; the error is one line.
        std::istringstream lines(r.err);
        int errors = 0;
        for (std::string line; std::getline(lines, line);) errors += line.rfind("crashcar: ", 0) == 0;
        EXPECT_EQ(errors, 1) << r.err;
    }
}

TEST_F(AppTest, HelpListsTheFlags) {
    Result r = RunApp({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--scene", "--seconds", "--frames", "--seed", "--data-dir", "--input",
                             "--trace", "--screenshot", "--at", "--help"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
}

// A build tree outside the checkout (cmake -S . -B elsewhere) is no guide to the content: the
// game finds the content of the checkout it was built from, and --content still wins.
TEST_F(AppTest, ContentIsFoundWhereverTheBuildTreeIs) {
    const fs::path elsewhere = dir / "elsewhere" / "app";
    fs::create_directories(elsewhere);
    fs::copy_file(std::string(CRASHCAR_BINARY_DIR) + "/app/crashcar", elsewhere / "crashcar");
    ::unsetenv("CRASHCAR_CONTENT_DIR");
    const std::vector<std::string> base{"--headless", "--data-dir", (dir / "data").string(), "--frames", "2"};
    Result r = RunApp(base, dir, (elsewhere / "crashcar").string());
    EXPECT_EQ(r.status, 0) << r.err;

    fs::create_directories(dir / "empty-content");
    auto args = base;
    args.push_back("--content");
    args.push_back((dir / "empty-content").string());
    r = RunApp(args, dir, (elsewhere / "crashcar").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("sample"), std::string::npos) << r.err;
}

TEST(AppOptions, ScreenshotsPairWithTheirTimes) {
    crashcar::AppOptions o;
    std::string error;
    ASSERT_TRUE(crashcar::ParseOptions({"--screenshot", "a.png", "--at", "1", "--screenshot", "b.png", "--at", "2.5"},
                                       o, error));
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].file, "b.png");
    EXPECT_DOUBLE_EQ(o.screenshots[1].at, 2.5);
}

TEST_F(AppTest, ScreenshotsAreWrittenAtTheirTimes) {
    auto args = Base();
    for (std::string a : {"--scene", "render_sample", "--seconds", "1", "--width", "320", "--height", "180",
                          "--screenshot"})
        args.push_back(a);
    args.push_back((dir / "a.png").string());
    args.push_back("--at");
    args.push_back("0.5");
    args.push_back("--screenshot");
    args.push_back("/nonexistent-dir/b.png");
    args.push_back("--at");
    args.push_back("0.6");
    Result r = RunApp(args, dir);
    EXPECT_EQ(r.status, 2);  // the second file cannot be written
    EXPECT_NE(r.err.find("b.png"), std::string::npos) << r.err;
    ASSERT_TRUE(fs::exists(dir / "a.png")) << r.err;
    std::ifstream png(dir / "a.png", std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(fs::file_size(dir / "a.png"), 1000u);  // a drawn scene, not an empty image
}
