#pragma once
// The save-file package: typed key-value entries kept in files of the data folder,
// addressed by path texts of the form "FILE?tag=TAG", with "&encrypt=true" appended
// for an entry kept enciphered. See docs/save-store.md for the file layout.
//
// Guarantees:
//   - every write replaces the file atomically, so a crash leaves the old file or the
//     new one, never a torn one; a failed write leaves the earlier value;
//   - enciphered entries are sealed with libsodium's secret box under a random key kept
//     in the data folder ("save.key", mode 0600, created on first enciphered write);
//   - a file that cannot be parsed (truncated, garbage) is never overwritten: it is
//     moved aside to a dated name and reported, and the store starts it afresh
//     (or, with OnUnreadable::Refuse, every operation on it fails and nothing moves);
//   - one entry that cannot be loaded yields an error result, never a crash.
// Not thread-safe: the game uses it from the main thread only. Several processes may
// share a folder: writes take an advisory lock and re-read a file changed by another.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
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

// Plain text of a value as the file and the hanvel-save tool write it ("1500", "true",
// "0.7", "1,2,3"); texts are returned as they are.
std::string FormatSaveValue(const SaveValue& value);
// Reads a value of the given type from the text FormatSaveValue writes (texts taken
// as they are). Nothing when the text is not a value of that type.
std::optional<SaveValue> ParseSaveValue(SaveType type, std::string_view text);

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

// One parsed path text.
struct SavePath {
    std::string file;  // a plain file name inside the data folder
    std::string tag;
    bool encrypt = false;
};
std::optional<SavePath> ParseSavePath(std::string_view text, std::string* error = nullptr);
std::string FormatSavePath(const SavePath& path);

// The check value of a file's end line over the bytes before it (for tools and tests
// that build or repair a file by hand).
std::string SaveFileChecksum(std::string_view bytes);

struct SaveEntryInfo {
    std::string tag;
    std::string type;  // type name as stored (an unknown name is kept, not lost)
    bool encrypted = false;
};

class SaveStore {
public:
    enum class OnUnreadable {
        MoveAside,  // the game: keep the bad file aside, report it, start from defaults
        Refuse,     // tools: report and leave everything as it is
    };

    explicit SaveStore(std::filesystem::path dataDir,
                       OnUnreadable onUnreadable = OnUnreadable::MoveAside);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    // Entries
    bool Exists(std::string_view path);  // the "&encrypt" part is ignored
    SaveError Load(std::string_view path, SaveType type, SaveValue& out);
    SaveError Load(std::string_view path, SaveValue& out);  // whatever type is stored
    SaveError Save(std::string_view path, const SaveValue& value);
    SaveError Remove(std::string_view path);  // Missing when there was no entry

    // Files
    SaveError List(std::string_view file, std::vector<SaveEntryInfo>& out);
    SaveError CheckFile(std::string_view file);  // Ok when it is missing or readable

    // Whole-file problems met since the last call (a file moved aside, a key file that
    // had to be replaced), for the game to tell the player once.
    std::vector<SaveError> TakeFileProblems();

    const std::filesystem::path& DataDir() const { return dataDir; }
    std::filesystem::path KeyPath() const { return dataDir / "save.key"; }

private:
    struct Entry {
        std::string type;  // as stored
        bool sealed = false;
        std::string value;  // plain encoding, or base64 of nonce and sealed bytes
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    struct Stamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp&) const = default;
    };

    struct CachedFile {
        Stamp stamp;
        Entries entries;
    };

    SaveError Open(const std::string& file, const CachedFile*& out);
    SaveError Write(const std::string& file, Entries entries);
    // Under the file's lock: opens it, lets `change` edit a copy of its entries and writes
    // them back when it returns Ok. A file that could not be read is never overwritten.
    SaveError Modify(std::string_view path,
                     const std::function<SaveError(const SavePath&, Entries&)>& change);
    SaveError ReadEntry(const SavePath& path, const Entry& entry, SaveValue& out);
    SaveError Seal(const SavePath& path, const SaveValue& value, std::string& out);
    SaveError Key(bool create, std::string& key);
    Stamp StampOf(const std::filesystem::path& path) const;
    void LogOnce(const SavePath& path, const SaveError& error);

    std::filesystem::path dataDir;
    OnUnreadable onUnreadable;
    std::map<std::string, CachedFile, std::less<>> files;
    std::vector<SaveError> problems;
    std::vector<std::string> logged;  // "file?tag status" already logged
    std::string key;                  // the cipher key once read, wiped on destruction
    bool sweptTemporaries = false;
};

}  // namespace platform
