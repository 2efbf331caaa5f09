// The crashcar executable as tools and CI use it: flags, exit codes, and traces that repeat.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppOptions.h"
#include "tests/app/RunApp.h"

namespace fs = std::filesystem;

namespace {
using apptest::Result;
using apptest::RunApp;

// A file that cannot be opened gives an empty string and no error, so callers must tell a missing
// file from an empty one themselves.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a scratch folder named from the process id and the test name, so tests running
// at the same time in separate processes do not share files. Everything a test writes, the data
// folders of its runs included, goes below this folder and is deleted after the test.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("crashcar-app-test-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // TearDown does not run when the test process crashes, and process ids are reused, so a
        // folder of the same name may be left from an earlier run.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The arguments shared by most runs, to which a test appends its own flags. Two runs with the
    // same `data` share one data folder; a different name gives a run a fresh one.
    std::vector<std::string> Base(const std::string& data = "data") {
        return {"--headless", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content", "--data-dir",
                (dir / data).string()};
    }
    fs::path dir;
};
}  // namespace

TEST_F(AppTest, SameSceneAndSeedGiveTheSameTraceTwice) {
    // Each run is a fresh install: what a run stores (consent answers...) changes the next one.
    for (const char* name : {"t1.jsonl", "t2.jsonl"}) {
        // The two runs get the data folders t1.jsonl.data and t2.jsonl.data, so nothing the first
        // stores can reach the second.
        auto args = Base(name + std::string(".data"));
        for (std::string a : {"--scene", "sample", "--seconds", "5", "--seed", "7", "--trace"}) args.push_back(a);
        args.push_back((dir / name).string());
        Result r = RunApp(args, dir);
        ASSERT_EQ(r.status, 0) << r.err;
        // Five seconds come out as 300 frames, which is 60 frames for each second asked for; the
        // summary's frame count below relies on the same rate.
        EXPECT_NE(r.out.find("scene sample, 300 frames"), std::string::npos) << r.out;
    }
    std::string a = ReadFile(dir / "t1.jsonl"), b = ReadFile(dir / "t2.jsonl");
    // Must come before the comparison: two missing traces would both read as empty and compare
    // equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
    // Every line is JSON with the frame and both clocks; the last is the summary.
    std::istringstream lines(a);
    std::string line, last;
    while (std::getline(lines, line)) {
        // parse throws on a malformed line, which GoogleTest reports as a failure of this test, so
        // no separate check of the syntax is needed.
        auto j = nlohmann::json::parse(line);
        EXPECT_TRUE(j.contains("frame") && j.contains("real") && j.contains("game") && j.contains("type")) << line;
        last = line;
    }
    auto summary = nlohmann::json::parse(last);
    EXPECT_EQ(summary["type"], "summary");
    EXPECT_EQ(summary["frames"], 300);
    EXPECT_EQ(summary["seed"], 7);
}

// Each case is appended to the valid arguments of Base, so the flag under test is the one thing
// wrong with the run. The cases about files also carry --frames, which keeps a run short if it
// does start. /dev/zero never ends and reports no useful size, so the size limit has to hold while
// reading; /dev/full can be opened but refuses the data written to it.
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
        // rfind with position 0 matches only at the start of the line, so this counts the lines
        // that begin with the program's prefix, and the comparison adds 1 or 0. Other lines on
        // stderr are ignored.
        for (std::string line; std::getline(lines, line);) errors += line.rfind("crashcar: ", 0) == 0;
        EXPECT_EQ(errors, 1) << r.err;
    }
}

TEST_F(AppTest, HelpListsTheFlags) {
    Result r = RunApp({"--help"}, dir);
    EXPECT_EQ(r.status, 0);
    for (const char* flag : {"--headless", "--scene", "--seconds", "--frames", "--seed", "--data-dir", "--input",
                             "--record", "--replay", "--trace", "--screenshot", "--at", "--help"})
        EXPECT_NE(r.out.find(flag), std::string::npos) << flag;
    // The scenes it can start, from the content folder.
    r = RunApp({"--help", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content"}, dir);
    // The expected names come from the folder itself, so a newly added scene is checked without a
    // change here: scenes/sample.json must show up in the help as "sample".
    for (auto& entry : std::filesystem::directory_iterator(std::string(CRASHCAR_SOURCE_DIR) + "/content/scenes")) {
        if (entry.path().extension() == ".json") {
            EXPECT_NE(r.out.find(entry.path().stem().string()), std::string::npos) << r.out;
        }
    }
}

// A build tree outside the checkout (cmake -S . -B elsewhere) is no guide to the content: the
// game finds the content of the checkout it was built from, and --content still wins.
TEST_F(AppTest, ContentIsFoundWhereverTheBuildTreeIs) {
    const fs::path elsewhere = dir / "elsewhere" / "app";
    fs::create_directories(elsewhere);
    // Only the executable is copied, so no content folder lies beside it or in the folders made
    // for it.
    fs::copy_file(std::string(CRASHCAR_BINARY_DIR) + "/app/crashcar", elsewhere / "crashcar");
    ::unsetenv("CRASHCAR_CONTENT_DIR");
    // Base is not used here because its --content flag would answer the very question this test
    // asks.
    const std::vector<std::string> base{"--headless", "--data-dir", (dir / "data").string(), "--frames", "2"};
    Result r = RunApp(base, dir, (elsewhere / "crashcar").string());
    EXPECT_EQ(r.status, 0) << r.err;

    // An existing folder without scenes shows that the flag decides: if the program fell back to
    // the checkout's content, the run would succeed. The default scene is render_sample, so an
    // error that names it contains "sample".
    fs::create_directories(dir / "empty-content");
    auto args = base;
    args.push_back("--content");
    args.push_back((dir / "empty-content").string());
    r = RunApp(args, dir, (elsewhere / "crashcar").string());
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("sample"), std::string::npos) << r.err;
}

// Needs neither the executable nor a scratch folder, as it calls the parser directly. Each --at
// belongs to the --screenshot before it, so the second pair must give b.png with 2.5.
TEST(AppOptions, ScreenshotsPairWithTheirTimes) {
    crashcar::AppOptions o;
    std::string error;
    ASSERT_TRUE(crashcar::ParseOptions({"--screenshot", "a.png", "--at", "1", "--screenshot", "b.png", "--at", "2.5"},
                                       o, error));
    // An ASSERT, because the lines below index the second entry and must not run when it is
    // absent.
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].file, "b.png");
    EXPECT_DOUBLE_EQ(o.screenshots[1].at, 2.5);
}

// Both times lie within the one-second run, but the second file's folder does not exist. The run
// must report that failure and still leave the first picture complete on disk.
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
    // A PNG file starts with one non-text byte followed by the letters PNG, so the comparison
    // skips the first byte. If the read fails, the array stays zero and the check fails too.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    EXPECT_GT(fs::file_size(dir / "a.png"), 1000u);  // a drawn scene, not an empty image
}

TEST_F(AppTest, ARecordedRunReplaysToTheSameTrace) {
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // script is complete on disk before the program starts. A named stream could still hold the
    // text in its buffer.
    std::ofstream(dir / "input.jsonl") << R"({"at":0.5,"do":"tap","target":"PlayButton"}
{"at":1.0,"do":"tap","target":"PlayButton"}
{"at":1.5,"do":"drag","from":[0.5,0.5],"to":[0.5,0.3],"duration":0.4}
)";
    auto args = Base();
    // The vector type is spelled out because the list mixes string literals with std::string
    // values, from which a plain braced list cannot deduce one type.
    for (std::string a : std::vector<std::string>{"--scene", "ui_sample", "--seconds", "3", "--input",
                                                  (dir / "input.jsonl").string(), "--record", (dir / "run.rec").string(),
                                                  "--trace", (dir / "recorded.jsonl").string()})
        args.push_back(a);
    Result r = RunApp(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;

    // Replayed with a fresh store and no scene, seed or input given: all come from the recording.
    auto replay = [&](const std::string& recording, const std::string& trace, const std::string& data) {
        return RunApp({"--headless", "--content", std::string(CRASHCAR_SOURCE_DIR) + "/content", "--data-dir",
                       (dir / data).string(), "--replay", (dir / recording).string(), "--trace", (dir / trace).string()},
                      dir);
    };
    r = replay("run.rec", "replayed.jsonl", "data2");
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string recorded = ReadFile(dir / "recorded.jsonl");
    // Without a click in the trace, the comparison below would also pass for a run in which the
    // input did nothing.
    EXPECT_NE(recorded.find("\"ui_click\""), std::string::npos) << "the taps reached the button";
    EXPECT_EQ(ReadFile(dir / "replayed.jsonl"), recorded);

    // Frames of any length, as a slow or busy machine makes them, replay exactly as recorded.
    std::ofstream(dir / "uneven.rec") << R"({"recording":1,"scene":"ui_sample","seed":3,"width":640,"height":360}
{"dt":0.1}
{"dt":0.004}
{"dt":0.25,"events":[{"do":"down","x":195,"y":81}]}
{"dt":0.033,"events":[{"do":"up","x":195,"y":81}]}
{"dt":0.5}
)";
    // This recording is written by hand and has no trace from a live run to compare with, so it is
    // replayed twice, each time with a fresh data folder, and the two traces are compared.
    ASSERT_EQ(replay("uneven.rec", "u1.jsonl", "data3").status, 0);
    ASSERT_EQ(replay("uneven.rec", "u2.jsonl", "data4").status, 0);
    const std::string uneven = ReadFile(dir / "u1.jsonl");
    EXPECT_EQ(ReadFile(dir / "u2.jsonl"), uneven);
    std::istringstream lines(uneven);
    std::string line, last;
    while (std::getline(lines, line)) last = line;
    auto summary = nlohmann::json::parse(last);
    // The header line is not a frame, which leaves five. Their lengths add up to 0.1 + 0.004 +
    // 0.25 + 0.033 + 0.5 = 0.887 s, so the real clock must take even the half-second frame in
    // full.
    EXPECT_EQ(summary["frames"], 5);
    EXPECT_NEAR(summary["realSeconds"].get<double>(), 0.887, 1e-9);
    EXPECT_EQ(summary["seed"], 3);

    // Damaged or conflicting recordings are refused with one line naming the place.
    std::ofstream(dir / "bad.rec") << "{\"recording\":1,\"scene\":\"ui_sample\",\"seed\":1,\"width\":640,\"height\":360}\n"
                                      "{\"dt\":\"soon\"}\n";
    r = replay("bad.rec", "bad.jsonl", "data5");
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("bad.rec:2: a frame needs \"dt\""), std::string::npos) << r.err;
    // run.rec replayed without error above, so the refusal must come from the added --seed.
    r = RunApp({"--headless", "--replay", (dir / "run.rec").string(), "--seed", "4"}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--replay takes the scene, seed and screen size from the recording"), std::string::npos)
        << r.err;
}

TEST_F(AppTest, TheReadmesInputScriptExamplesRunAgainstTheShippedScene) {
    // The lines of the README's input-script block, each without its trailing note.
    std::istringstream readme(ReadFile(fs::path(CRASHCAR_SOURCE_DIR) / "README.md"));
    std::string line, script;
    bool inBlock = false;
    int examples = 0;
    while (std::getline(readme, line)) {
        // The block runs from this sentence to the next second-level heading, and its examples are
        // the lines indented by four spaces that open with a brace. If the sentence in the README
        // is reworded, no example is found and the minimum count below fails.
        if (line.starts_with("Input scripts (`--input`)")) inBlock = true;
        if (line.starts_with("## ")) inBlock = false;
        if (!inBlock || !line.starts_with("    {")) continue;
        // Finds the brace that closes the one in column 4; what follows it is the note. For
        // {"a":{"b":1}} the depth goes 1, 2, 1, 0, and `end` lands just past the last brace.
        // Braces inside quoted text count as well, so examples must keep them balanced.
        size_t depth = 0, end = 0;
        for (size_t i = 4; i < line.size(); ++i) {
            if (line[i] == '{') ++depth;
            if (line[i] == '}' && --depth == 0) {
                end = i + 1;
                break;
            }
        }
        // `end` stays 0 when the object does not close on its own line, so an example must not be
        // split over several lines.
        ASSERT_GT(end, 0u) << line;
        script += line.substr(4, end - 4) + "\n";
        ++examples;
    }
    ASSERT_GE(examples, 4);
    std::ofstream(dir / "readme.jsonl") << script;
    auto args = Base();
    for (std::string a : std::vector<std::string>{"--scene", "ui_sample", "--seconds", "4", "--input",
                                                  (dir / "readme.jsonl").string(), "--trace",
                                                  (dir / "trace.jsonl").string()})
        args.push_back(a);
    Result r = RunApp(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    // The tap, the tap after "pressed" and the tap after "shown" each press the button.
    std::istringstream trace(ReadFile(dir / "trace.jsonl"));
    int clicks = 0;
    while (std::getline(trace, line))
        if (nlohmann::json::parse(line)["type"] == "ui_click") ++clicks;
    // The count is exact, so adding or removing a README example that presses the button means
    // changing this number.
    EXPECT_EQ(clicks, 3) << script;
}

TEST_F(AppTest, ANewcomersMistakesAreNamed) {
    Result r = RunApp({"--headless", "--content", (dir / "no-such-folder").string()}, dir);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no-such-folder"), std::string::npos) << r.err;

    auto args = Base();
    for (std::string a : {"--frames", "6", "--screenshot"}) args.push_back(a);
    args.push_back((dir / "late.png").string());
    args.push_back("--at");
    args.push_back("2");
    r = RunApp(args, dir);
    EXPECT_EQ(r.status, 2);
    // Six frames at 60 a second end the run at 0.1 s, long before the picture's time of 2 s. A
    // picture that was never reached counts as an error and not as a silent omission.
    EXPECT_NE(r.err.find("late.png --at 2 s: the run ended at 0.1 s, before that time"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "late.png"));

    // The default scene shows something; a scene without a camera says so once.
    args = Base();
    for (std::string a : {"--frames", "3", "--trace"}) args.push_back(a);
    args.push_back((dir / "default.jsonl").string());
    // No --scene is given, so the name in the output below is the program's default.
    r = RunApp(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("scene render_sample, 3 frames"), std::string::npos) << r.out;
    EXPECT_EQ(ReadFile(dir / "default.jsonl").find("no camera"), std::string::npos);
    args = Base();
    for (std::string a : {"--scene", "sample", "--frames", "30", "--trace"}) args.push_back(a);
    args.push_back((dir / "dark.jsonl").string());
    r = RunApp(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    std::istringstream trace(ReadFile(dir / "dark.jsonl"));
    std::string line;
    int warnings = 0;
    while (std::getline(trace, line)) warnings += line.find("no camera in the loaded scenes") != std::string::npos;
    // The run has 30 frames, so a warning repeated on every frame would be counted about 30 times
    // here.
    EXPECT_EQ(warnings, 1);
}
