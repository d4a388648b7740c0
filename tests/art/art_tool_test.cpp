// hanvel-art as a user runs it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>

#include "platform/png.h"

namespace {

namespace fs = std::filesystem;

// Runs the built hanvel-art binary through the shell and judges it by its exit code, the PNGs it
// leaves and the lines it prints. RunArt discards the output and turns the wait status into the
// exit code, or -1 when the shell did not end by exiting. The tests that write start from Fresh,
// which hands out a path with nothing at it, and remove that path again at the end.
int RunArt(const std::string& args) {
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-art " + args + " >/dev/null 2>&1";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process id keeps two runs at the same time apart. The folder is removed but not created, so
// the tool has to make it itself.
fs::path Fresh(const std::string& name) {
    fs::path dir =
        fs::temp_directory_path() / ("hanvel_art_tool_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    return dir;
}

TEST(ArtTool, WritesTheChosenSpritesAsPngs) {
    fs::path dir = Fresh("only");
    ASSERT_EQ(
        RunArt("--out " + dir.string() + " --only chess_7_r --only board --only btn_2_active"), 0);
    struct Want {
        const char* name;
        int w, h;
    };
    for (Want want :
         {Want{"chess_7_r", 68, 68}, Want{"board", 680, 760}, Want{"btn_2_active", 150, 64}}) {
        platform::Image img;
        std::string error;
        ASSERT_TRUE(
            platform::ReadPngFile((dir / (std::string(want.name) + ".png")).string(), &img, &error))
            << error;
        EXPECT_EQ(img.width, want.w);
        EXPECT_EQ(img.height, want.h);
    }
    int files = 0;
    // Adds 1 for a .png and 0 for anything else, so a total of 3 shows that --only left the other
    // sprites out.
    for (const auto& e : fs::directory_iterator(dir)) files += e.path().extension() == ".png";
    EXPECT_EQ(files, 3);
    fs::remove_all(dir);
}

TEST(ArtTool, ListsEverySpriteWithItsSize) {
    std::string cmd = std::string(HANVEL_BIN_DIR) + "/hanvel-art --list";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[256];
    int lines = 0;
    bool board = false;
    while (fgets(line, sizeof line, p)) {
        ++lines;
        // fgets keeps the newline, so the whole line has to match, not just its start.
        board = board || std::string(line) == "board 680x760\n";
    }
    EXPECT_EQ(pclose(p), 0);
    EXPECT_GT(lines, 150);
    EXPECT_TRUE(board);
}

TEST(ArtTool, RefusesAnUnknownSpriteAndAMissingFolder) {
    fs::path dir = Fresh("bad");
    EXPECT_NE(RunArt("--out " + dir.string() + " --only no_such_sprite"), 0);
    EXPECT_FALSE(fs::exists(dir / "no_such_sprite.png"));
    EXPECT_NE(RunArt(""), 0) << "--out is required";
    // /proc takes no new folders, even from root.
    EXPECT_NE(RunArt("--out /proc/hanvel_cannot_be_here"), 0);
    fs::remove_all(dir);
}

}  // namespace
