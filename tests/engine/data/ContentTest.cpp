#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/Layers.h"
#include "engine/core/Runtime.h"
#include "engine/data/Content.h"
#include "engine/data/SceneFile.h"
#include "tests/engine/data/TestContent.h"

using namespace engine;
using namespace enginetest;

TEST(Content, PathsStayInsideTheContentDirectory) {
    TestContent content;
    std::string error;
    EXPECT_EQ(Content::Path("scenes/arena.json", &error), (content.dir() / "scenes/arena.json").string());
    EXPECT_EQ(Content::Path("scenes/./a.json", &error), (content.dir() / "scenes/a.json").string());
    struct Refused {
        const char* path;
        const char* why;
    };
    for (auto [path, why] :
         {Refused{"../outside.json", "'..' would leave the content directory"},
          Refused{"scenes/../../outside.json", "'..' would leave the content directory"},
          Refused{"scenes/..", "'..' would leave the content directory"},
          Refused{"/etc/passwd",
                  "absolute paths are not allowed, names are relative to the content directory"},
          Refused{"", "the name is empty"}}) {
        error.clear();
        EXPECT_EQ(Content::Path(path, &error), "") << path;
        EXPECT_EQ(error, std::string("content path '") + path + "' refused: " + why);
    }
    ErrorLog log;
    EXPECT_EQ(Content::Path("../x"), "");
    ASSERT_EQ(log.errors.size(), 1u);  // without an error string, the refusal is logged
    content.Write("../escaped.json", "{}");
    std::string text;
    EXPECT_FALSE(Content::ReadText("../escaped.json", text, error));
    std::filesystem::remove(content.dir().parent_path() / "escaped.json");
}

TEST(Content, TheDefaultDirectoryIsTheContentFolderOfTheCheckoutBuiltFrom) {
    Content::SetDirectory("");
    ::unsetenv("CRASHCAR_CONTENT_DIR");
    EXPECT_TRUE(std::filesystem::equivalent(Content::Directory(), CRASHCAR_SOURCE_DIR "/content"))
        << Content::Directory();
    Content::SetDirectory("/somewhere/else");
    EXPECT_EQ(Content::Directory(), "/somewhere/else");
    Content::SetDirectory("");
}

TEST(Content, LayerTableIsReadOncePerRuntimeInEitherForm) {
    struct Case {
        const char* file;
        int layer;
        const char* name;
        const char* error;
    };
    for (
        const Case& c :
        {Case{R"({"8": "Car", "9": "World"})", 9, "World", nullptr},
         Case{
             R"(["Default", "TransparentFX", "Ignore Raycast", null, "Water", "UI", null, null, "Car", "World"])",
             9, "World", nullptr},
         Case{R"({"eight": "Car"})", 8, "", "content/layers.json: layer 'eight': keys are layer numbers"},
         Case{R"({"40": "Car"})", 8, "", "content/layers.json: layer '40': a layer number is 0..31"},
         Case{R"({"8": 8})", 8, "", "content/layers.json: layer '8': expected a name"}}) {
        SCOPED_TRACE(c.file);
        TestContent content;
        content.Write("layers.json", c.file);
        {
            ErrorLog log;
            Runtime rt;  // a new runtime reads the table when it starts
            EXPECT_EQ(Layers::LayerToName(c.layer), c.name);
            if (c.error) {
                ASSERT_EQ(log.errors.size(), 1u);
                EXPECT_EQ(log.errors[0], c.error);
            } else {
                EXPECT_TRUE(log.errors.empty());
            }
            SceneFile::ApplyLayerTable();  // once per runtime: no second error
            EXPECT_EQ(log.errors.size(), c.error ? 1u : 0u);
        }
        EXPECT_EQ(Layers::LayerToName(8), "");  // a torn-down runtime leaves the built-in names
    }
}
