#pragma once
// The vocabulary of the save-file package: value types, values, results, path texts.
// See docs/save-store.md.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Value types, in the order of the alternatives of SaveValue.
enum class SaveType : std::uint8_t { Bool, Int, Long, Float, Text, Ints };
inline constexpr int SaveTypeCount = 6;

using SaveValue =
    std::variant<bool, std::int32_t, std::int64_t, float, std::string, std::vector<std::int32_t>>;

const char* SaveTypeName(SaveType type);  // "bool", "int", ... "ints"
std::optional<SaveType> ParseSaveTypeName(std::string_view name);
inline SaveType TypeOf(const SaveValue& value) {
    return static_cast<SaveType>(value.index());
}

enum class SaveStatus : std::uint8_t {
    Ok,
    Missing,         // no entry under the tag (callers use their default)
    WrongType,       // the entry holds a value of another type
    WrongCipher,     // enciphered entry read as plain, or plain entry read as enciphered
    Undecipherable,  // the sealed value does not open under the key (or the key is gone)
    BadValue,        // the stored text is not a value of its type
    FileUnreadable,  // the file cannot be read or parsed
    BadPath,         // the path text is not "FILE?tag=TAG[&encrypt=true]"
    WriteFailed,     // the file could not be replaced; the earlier value stays
};
const char* SaveStatusName(SaveStatus status);

struct SaveError {
    SaveStatus status = SaveStatus::Ok;
    std::string message;  // for logs and support, empty when Ok

    bool Ok() const { return status == SaveStatus::Ok; }
};

// A whole-file problem, for the game to tell the player once.
enum class SaveProblemKind : std::uint8_t {
    MovedAside,      // nothing in the file verified: moved aside, the store starts afresh
    EntriesDropped,  // damaged entries dropped, the others kept; a copy kept aside
    CannotOpen,      // not a regular file, too large or not readable: kept, not used
    KeyDamaged,      // the key file is damaged or unreadable: sealed entries do not open
};
const char* SaveProblemKindName(SaveProblemKind kind);

struct SaveFileProblem {
    SaveProblemKind kind = SaveProblemKind::MovedAside;
    SaveStatus status = SaveStatus::FileUnreadable;
    std::string message;
};

// One parsed path text.
struct SavePath {
    std::string file;  // a plain file name inside the data folder
    std::string tag;
    bool encrypt = false;
};

struct SaveEntryInfo {
    std::string tag;
    std::string type;  // type name as stored (an unknown name is kept, not lost)
    bool encrypted = false;
};

}  // namespace platform
