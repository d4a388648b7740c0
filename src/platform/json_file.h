#pragma once
// A settings file that holds one JSON object, read by the client at start-up.
//
// A missing file reads as an empty object: every setting keeps its default. A file that
// cannot be read, or does not hold a JSON object, is refused with "FILE: why".

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace platform {

// The file's object ({} when there is no file), or nothing with the reason in *error.
std::optional<nlohmann::json> ReadJsonObjectFile(const std::filesystem::path& file,
                                                 std::string* error);

// Sets *error (when given) to "FILE: why" and returns false: how a reader of such a file
// refuses a value in it.
bool RefuseJsonFile(const std::filesystem::path& file, const std::string& why, std::string* error);

}  // namespace platform
