// A settings file of one JSON object: a missing file is an empty object, anything but an
// object is refused with the file's name, and the file is never changed by reading it.

#include "platform/json_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/temp_dir.h"

namespace {

// Returns the whole file as text; a file that cannot be opened gives an empty string.
std::string Contents(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JsonFile, AMissingFileReadsAsAnEmptyObject) {
    testing_support::TempDir dir;
    // Preset so the test can tell that a successful read leaves the error slot alone instead of
    // clearing it.
    std::string error = "untouched";
    auto read = platform::ReadJsonObjectFile(dir / "settings.json", &error);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, nlohmann::json::object());
    EXPECT_EQ(error, "untouched");
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.json")) << "reading creates nothing";
}

TEST(JsonFile, ReadsAnObjectAndRefusesAnythingElseByName) {
    struct Case {
        const char* text;
        bool read;
    };
    // An empty file is refused, although a missing one reads as an empty object. "{} {}" is
    // refused because text follows a complete object.
    for (Case c : {Case{"{\"fill\": false, \"n\": 2}", true}, Case{"  {}\n", true},
                   Case{"{\"fill\": fals", false}, Case{"[1, 2]", false}, Case{"\"text\"", false},
                   Case{"", false}, Case{"{} {}", false}}) {
        testing_support::TempDir dir;
        const std::filesystem::path file = dir / "ads.json";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read back.
        std::ofstream(file) << c.text;
        std::string error;
        auto read = platform::ReadJsonObjectFile(file, &error);
        EXPECT_EQ(read.has_value(), c.read) << c.text;
        EXPECT_EQ(Contents(file), c.text) << "the file stays as it was";
        if (c.read) {
            EXPECT_EQ(*read, nlohmann::json::parse(c.text)) << c.text;
            EXPECT_TRUE(error.empty()) << c.text;
        } else {
            // Broken syntax and valid JSON of another type give the same message.
            EXPECT_EQ(error, file.string() + ": is not a JSON object") << c.text;
        }
    }
}

TEST(JsonFile, ARefusalNamesTheFileAndIsFalse) {
    std::string error;
    // The result converts to false, so a reader can return the refusal directly.
    EXPECT_FALSE(
        platform::RefuseJsonFile("/data/settings.json", "\"tls\" must be true or false", &error));
    EXPECT_EQ(error, "/data/settings.json: \"tls\" must be true or false");
    EXPECT_FALSE(platform::RefuseJsonFile("x.json", "no slot", nullptr));  // no slot: no crash
}

}  // namespace
