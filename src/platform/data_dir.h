#pragma once
// The persistent data folder: the save file, its key, the device id and the photo
// cache live here. `--data-dir DIR` overrides the default, which follows the XDG base
// directory rules: $XDG_DATA_HOME/hanvel, else ~/.local/share/hanvel.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The folder to use: override when given, else the XDG default. Empty with a message
// in *error when neither an override nor a usable $XDG_DATA_HOME or $HOME exists.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override,
                                     std::string* error = nullptr);

// Creates the folder (and its parents) with owner-only permissions when it is missing.
// False with a message when it cannot be created or is not a folder.
bool EnsureDataDir(const std::filesystem::path& dir, std::string* error = nullptr);

// The run-time assets: override when given, else "<folder of this program>/../assets".
std::filesystem::path ResolveAssetDir(const std::optional<std::filesystem::path>& override);

}  // namespace platform
