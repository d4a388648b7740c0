/*
 * Turns typed reads and writes of save tags into calls on a platform save store. A write wraps its
 * value in a SaveValue, whose held type becomes the stored type, and goes through Save; a read
 * names the type it expects, goes through Load and falls back to the caller's default when that
 * fails. Both build the entry's address with GetPath and get the store from Store, which prefers
 * the bound one. The key table is descriptive: saving and loading do not consult it.
 */
#include "shell/prefs_util.h"

#include <spdlog/spdlog.h>

#include <memory>

#include "platform/data_dir.h"

namespace shell {

namespace {

using platform::SaveType;

// Not owned: whoever binds a store keeps it alive while it is bound. Null means Store() uses its
// fallback.
platform::SaveStore* boundStore = nullptr;

// The stored types of HANVEL_SAVE_TAGS by their column's word.
constexpr std::optional<SaveType> kTypeBool = SaveType::Bool;
constexpr std::optional<SaveType> kTypeInt = SaveType::Int;
constexpr std::optional<SaveType> kTypeLong = SaveType::Long;
constexpr std::optional<SaveType> kTypeFloat = SaveType::Float;
constexpr std::optional<SaveType> kTypeText = SaveType::Text;
constexpr std::optional<SaveType> kTypeInts = SaveType::Ints;
// Lets a Reserved row expand through the same macro as the others; its KeyInfo then holds no type.
constexpr std::optional<SaveType> kTypeReserved = std::nullopt;

}  // namespace

std::span<const PrefsUtil::KeyInfo> PrefsUtil::KeyTable() {
    // Each row pastes its type word onto kType: X(Coins, "cns", Long, false) becomes {"Coins",
    // Coins, kTypeLong, false}. A new type word in the list therefore needs a kType constant
    // above. Static storage keeps the returned span valid after the call.
    static constexpr KeyInfo table[] = {
#define HANVEL_SAVE_TAG_ROW(name, tag, type, enciphered) {#name, name, kType##type, enciphered},
        HANVEL_SAVE_TAGS(HANVEL_SAVE_TAG_ROW)
#undef HANVEL_SAVE_TAG_ROW
    };
    return table;
}

// Exact, case-sensitive match by linear search. The pointer leads into the static table, so it
// stays valid; an unknown tag gives null.
const PrefsUtil::KeyInfo* PrefsUtil::FindKey(std::string_view tag) {
    for (const KeyInfo& key : KeyTable())
        if (key.tag == tag) return &key;
    return nullptr;
}

const std::string& PrefsUtil::PathPrefix() {
    static const std::string prefix = std::string(SaveFileName) + "?tag=";
    return prefix;
}

void PrefsUtil::Bind(platform::SaveStore* store) {
    boundStore = store;
}

// The binding is checked on each call, so a later Bind takes over from the fallback, and binding
// null returns to it. The fallback is created once and kept; entries are not carried over between
// the two.
platform::SaveStore& PrefsUtil::Store() {
    if (boundStore == nullptr) {
        // First use without a bound store: the default data folder, as a plain run has.
        static std::unique_ptr<platform::SaveStore> fallback;
        if (!fallback) {
            std::string error;
            auto dir = platform::ResolveDataDir(std::nullopt, &error);
            if (dir.empty()) {
                spdlog::error("save: {}; using the current folder", error);
                // A relative path, so this folder lies under the process's working directory.
                dir = "hanvel-data";
            }
            spdlog::info("save: using the data folder {}", dir.string());
            fallback = std::make_unique<platform::SaveStore>(dir);
        }
        return *fallback;
    }
    return *boundStore;
}

// The tag goes in as it is, without escaping. GetPath("pwd", true) gives
// "savedata1.txt?tag=pwd&encrypt=true". The flag is the caller's, so callers pass the one the
// table lists for the tag.
std::string PrefsUtil::GetPath(std::string_view tag, bool encryption) {
    std::string path = PathPrefix();
    path += tag;
    if (encryption) path += "&encrypt=true";
    return path;
}

bool PrefsUtil::Save(std::string_view tag, platform::SaveValue value, bool encryption) {
    platform::SaveError error = Store().Save(GetPath(tag, encryption), value);
    if (!error.Ok()) spdlog::error("save: \"{}\" not saved: {}", tag, error.message);
    return error.Ok();
}

bool PrefsUtil::SaveValue(std::string_view tag, bool value, bool encryption) {
    return Save(tag, value, encryption);
}
// The argument's C++ type picks the overload and with it the stored type. A Long tag such as "cns"
// needs a std::int64_t: saved from a std::int32_t it would become an Int, and GetLong would then
// yield its default.
bool PrefsUtil::SaveValue(std::string_view tag, std::int32_t value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, std::int64_t value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, float value, bool encryption) {
    return Save(tag, value, encryption);
}
bool PrefsUtil::SaveValue(std::string_view tag, std::string_view value, bool encryption) {
    return Save(tag, std::string(value), encryption);
}
// Copies the values, so the span need only live for the call. An empty span is still saved as an
// array.
bool PrefsUtil::SaveIntegerArray(std::string_view tag, std::span<const std::int32_t> values,
                                 bool encryption) {
    return Save(tag, std::vector<std::int32_t>(values.begin(), values.end()), encryption);
}

// The store tests existence before it decodes anything: a missing entry is Missing,
// never an error of the entry.
bool PrefsUtil::Load(std::string_view tag, platform::SaveType type, bool encryption,
                     platform::SaveValue& out, platform::SaveError* error) {
    platform::SaveError result = Store().Load(GetPath(tag, encryption), type, out);
    // Written on success too, so a caller can reuse one error slot without clearing it.
    if (error) *error = result;
    return result.Ok();
}

// This getter and those below share one pattern: Load is told the expected type, and std::get runs
// only after it succeeded, since std::get throws when the variant holds another type.
std::int32_t PrefsUtil::GetInt(std::string_view tag, std::int32_t defaultValue, bool encryption,
                               platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Int, encryption, value, error) ? std::get<std::int32_t>(value)
                                                              : defaultValue;
}

std::int64_t PrefsUtil::GetLong(std::string_view tag, std::int64_t defaultValue, bool encryption,
                                platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Long, encryption, value, error) ? std::get<std::int64_t>(value)
                                                               : defaultValue;
}

bool PrefsUtil::GetBool(std::string_view tag, bool defaultValue, bool encryption,
                        platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Bool, encryption, value, error) ? std::get<bool>(value)
                                                               : defaultValue;
}

float PrefsUtil::GetFloat(std::string_view tag, float defaultValue, bool encryption,
                          platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Float, encryption, value, error) ? std::get<float>(value)
                                                                : defaultValue;
}

std::string PrefsUtil::GetString(std::string_view tag, std::string_view defaultValue,
                                 bool encryption, platform::SaveError* error) {
    platform::SaveValue value;
    return Load(tag, SaveType::Text, encryption, value, error) ? std::get<std::string>(value)
                                                               : std::string(defaultValue);
}

// An entry that fails to load also gives nullopt; only the error slot tells it from a missing one.
std::optional<std::vector<std::int32_t>> PrefsUtil::GetIntArray(std::string_view tag,
                                                                bool encryption,
                                                                platform::SaveError* error) {
    platform::SaveValue value;
    if (!Load(tag, SaveType::Ints, encryption, value, error)) return std::nullopt;
    return std::get<std::vector<std::int32_t>>(value);
}

bool PrefsUtil::HasKey(std::string_view tag) {
    // Enciphered tags are asked for by their plain path too, which counts on the store finding an
    // entry by its tag alone.
    return Store().Exists(GetPath(tag, false));
}

}  // namespace shell
