/*
 * Checks which data folder is chosen, how it is created and where the assets are looked for. The
 * choice is tested as a table of environments, with EnvGuard swapping the variables around each
 * call. Folder creation runs on the real file system inside a temporary directory.
 */
#include "platform/data_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/temp_dir.h"

namespace platform {
namespace {

// Sets or clears an environment variable for one test and puts it back afterwards.
class EnvGuard {
public:
    // A null value clears the variable. The old value is copied into a string because the pointer
    // from getenv may not stay valid after setenv or unsetenv.
    EnvGuard(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) saved = old;
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        if (saved) {
            ::setenv(name, saved->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

private:
    // Kept as a bare pointer, so the name must outlive the guard; the callers pass literals.
    const char* name;
    // Empty means the variable was not set before, which is restored by unsetting it, not by
    // setting it to "".
    std::optional<std::string> saved;
};

// A null override means none is given, and a null xdg or home means that variable is unset during
// the case.
struct DirCase {
    const char* name;
    const char* override;
    const char* xdg;
    const char* home;
    const char* expected;  // empty: no folder
};

// GoogleTest finds this by its name and prints the case name in failures instead of raw bytes.
void PrintTo(const DirCase& c, std::ostream* os) {
    *os << c.name;
}

class ResolveDataDirTest : public ::testing::TestWithParam<DirCase> {};

TEST_P(ResolveDataDirTest, Resolves) {
    const DirCase& c = GetParam();
    EnvGuard xdg("XDG_DATA_HOME", c.xdg);
    EnvGuard home("HOME", c.home);
    std::string error;
    auto dir = ResolveDataDir(
        c.override ? std::optional<std::filesystem::path>(c.override) : std::nullopt, &error);
    EXPECT_EQ(dir.string(), c.expected);
    // An error text must be there exactly when no folder was found.
    EXPECT_EQ(error.empty(), std::string(c.expected) != "");
}

// The override wins and is used as it stands, while the other two sources get the program's folder
// appended. A relative XDG path falls through to HOME.
INSTANTIATE_TEST_SUITE_P(
    Environments, ResolveDataDirTest,
    ::testing::Values(DirCase{"Override", "/srv/d", "/x", "/h", "/srv/d"},
                      DirCase{"Xdg", nullptr, "/x/data", "/h", "/x/data/hanvel"},
                      DirCase{"RelativeXdgIgnored", nullptr, "rel", "/h", "/h/.local/share/hanvel"},
                      DirCase{"Home", nullptr, nullptr, "/home/p", "/home/p/.local/share/hanvel"},
                      DirCase{"Nothing", nullptr, nullptr, nullptr, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnsureDataDir, CreatesAnOwnerOnlyFolder) {
    testing_support::TempDir dir;
    auto target = dir / "a/b/hanvel";
    std::string error;
    // The parents "a" and "a/b" do not exist yet, so they have to be created on the way.
    ASSERT_TRUE(EnsureDataDir(target, &error)) << error;
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call on the existing folder succeeds; only something that is not a folder is
    // refused.
    EXPECT_TRUE(EnsureDataDir(target));
    testing_support::WriteFile(dir / "file", "x");
    EXPECT_FALSE(EnsureDataDir(dir / "file", &error));
    EXPECT_NE(error.find("not a folder"), std::string::npos);
}

TEST(ResolveAssetDir, BesideTheProgram) {
    EXPECT_EQ(ResolveAssetDir(std::filesystem::path("/opt/a")), "/opt/a");
    // Tests live in build/tests, so build/assets is found the same way as from build/bin.
    EXPECT_TRUE(std::filesystem::exists(ResolveAssetDir(std::nullopt) / "localization.tsv"));
}

}  // namespace
}  // namespace platform
