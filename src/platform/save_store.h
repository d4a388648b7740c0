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
//   - a damaged file costs only the entries that were hit: the entries that still verify
//     are kept and the file is rewritten with them, after a copy of it was kept aside;
//     a file in which nothing verifies is moved aside and the store starts it afresh
//     (with OnUnreadable::Refuse the entries that verify can be read, nothing is written
//     and nothing moves);
//   - a file that cannot be opened (a folder, a FIFO, a device, no permission, too
//     large) is left as it is and never overwritten; it is reported once;
//   - a sealed entry that does not open under the key (key file lost, replaced or
//     damaged) is never overwritten, and no new key is made while such entries exist:
//     putting the key back opens them again. Only DropUndecipherable gives them up;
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
    // The entries of a file; with a damaged file that was not repaired (Refuse), the
    // entries that verify and a FileUnreadable error that names the others.
    SaveError List(std::string_view file, std::vector<SaveEntryInfo>& out);
    SaveError CheckFile(std::string_view file);  // Ok when it is missing or whole

    // The player's choice to give up what the key no longer opens (a new account): keeps
    // a copy of the file aside and removes every sealed entry that does not open, so that
    // the next sealed write may put a damaged key file aside and make a new key.
    // *dropped gets their tags.
    SaveError DropUndecipherable(std::string_view file,
                                 std::vector<std::string>* dropped = nullptr);

    // Whole-file problems met since the last call (a file repaired or moved aside, a file
    // that cannot be opened, a damaged key file), each told once.
    std::vector<SaveFileProblem> TakeFileProblems();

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
        SaveError damage;  // a damaged file that was not repaired: never written over
    };

    // Reads a file into the cache (once per version on disk). lockHeld: the caller holds
    // the writers' lock, which repairing a damaged file needs.
    SaveError Open(const std::string& file, const CachedFile*& out, bool lockHeld = false);
    SaveError Repair(const std::string& file, SaveFileReading reading, const Stamp& stamp,
                     const CachedFile*& out);
    void ReportOnce(const std::string& file, const Stamp& stamp, SaveFileProblem problem);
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
    std::vector<SaveFileProblem> problems;
    std::map<std::string, Stamp, std::less<>> reported;  // file -> version last reported
    std::vector<std::string> logged;                     // "file?tag status" already logged
    bool sweptTemporaries = false;
};

}  // namespace platform
