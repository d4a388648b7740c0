/*
 * Reads a settings file into a JSON object and words the refusal when that fails, so callers can
 * tell an absent file, which gives an empty object, from a bad one.
 */
#include "platform/json_file.h"

#include <fstream>

namespace platform {

std::optional<nlohmann::json> ReadJsonObjectFile(const std::filesystem::path& file,
                                                 std::string* error) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return nlohmann::json::object();
    std::ifstream in(file);
    if (!in) {
        RefuseJsonFile(file, "cannot be read", error);
        return std::nullopt;
    }
    // With exceptions off, a syntax error or an empty file yields a discarded value, tested below.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        RefuseJsonFile(file, "is not a JSON object", error);
        return std::nullopt;
    }
    return j;
}

bool RefuseJsonFile(const std::filesystem::path& file, const std::string& why, std::string* error) {
    if (error) *error = file.string() + ": " + why;
    return false;
}

}  // namespace platform
