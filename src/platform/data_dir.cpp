/*
 * Chooses the data and asset folders and creates the data folder. ResolveDataDir builds a path
 * from the override or the environment without touching the disk; EnsureDataDir then makes that
 * folder exist, so it has to run before anything is written there.
 */
#include "platform/data_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <system_error>

namespace platform {

namespace {

// XDG asks to ignore relative values of its variables.
std::optional<std::filesystem::path> AbsoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    // An empty value fails this test too, as its first character is the terminator.
    if (value == nullptr || value[0] != '/') return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace

std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                     std::string* error) {
    // An empty override counts as none given.
    if (override && !override->empty()) return *override;
    if (auto xdg = AbsoluteEnv("XDG_DATA_HOME")) return *xdg / "hanvel";
    if (auto home = AbsoluteEnv("HOME")) return *home / ".local" / "share" / "hanvel";
    if (error) *error = "no data folder: neither XDG_DATA_HOME nor HOME is set; use --data-dir";
    return {};
}

bool EnsureDataDir(const std::filesystem::path& dir, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(dir, ec)) return true;
    if (std::filesystem::exists(dir, ec)) {
        if (error) *error = "data folder " + dir.string() + " exists but is not a folder";
        return false;
    }
    // Parents keep the default mode; the data folder itself is the owner's alone.
    if (dir.has_parent_path()) std::filesystem::create_directories(dir.parent_path(), ec);
    // If another process makes the folder first, mkdir fails, but the second is_directory test
    // accepts the result. A failure to create the parents also surfaces here.
    if (::mkdir(dir.c_str(), 0700) != 0 && !std::filesystem::is_directory(dir, ec)) {
        if (error)
            *error = "cannot create data folder " + dir.string() + ": " +
                     std::error_code(errno, std::generic_category()).message();
        return false;
    }
    return true;
}

std::filesystem::path ResolveAssetDir(const std::optional<std::filesystem::path>& override) {
    if (override && !override->empty()) return *override;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "assets";
    // A program at /opt/app/bin/game gives /opt/app/bin/../assets, which normalizes to
    // /opt/app/assets.
    return (exe.parent_path() / ".." / "assets").lexically_normal();
}

}  // namespace platform
