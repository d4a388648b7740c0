#pragma once
// The save store: typed key-value entries kept in files of the data folder, addressed by
// path texts of the form "FILE?tag=TAG", with "&encrypt=true" appended for an entry kept
// enciphered. See docs/save-store.md.
//
// Guarantees:
//   - every write replaces the file atomically, so a crash leaves the old file or the
//     new one, never a torn one; a failed write leaves the earlier value;
//   - enciphered entries are sealed (platform/save_cipher.h) under a random key kept in
//     the data folder ("save.key", mode 0600, created on first enciphered write);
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
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_cipher.h"
#include "platform/save_format.h"
#include "platform/save_types.h"

namespace platform {

class SaveStore {
public:
    enum class OnUnreadable {
        MoveAside,  // the game: keep the bad file aside, report it, start from defaults
        Refuse,     // tools: report and leave everything as it is
    };

    explicit SaveStore(std::filesystem::path dataDir,
                       OnUnreadable onUnreadable = OnUnreadable::MoveAside);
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
    std::filesystem::path KeyPath() const { return cipher.KeyPath(); }

private:
    using Entries = SaveFileEntries;

    // What identifies one version of a file on disk.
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
    SaveError ReadEntry(const SavePath& path, const SaveFileEntry& entry, SaveValue& out);
    Stamp StampOf(const std::filesystem::path& path) const;
    void LogOnce(const SavePath& path, const SaveError& error);

    std::filesystem::path dataDir;
    OnUnreadable onUnreadable;
    SaveCipher cipher;
    std::map<std::string, CachedFile, std::less<>> files;
    std::vector<SaveError> problems;
    std::vector<std::string> logged;  // "file?tag status" already logged
    bool sweptTemporaries = false;
};

}  // namespace platform
