/*
 * Loads, changes and writes back typed entries in files of one folder, through a cache of the
 * content last seen. Public calls check their path text or file name, then go through Open, which
 * reuses the cached content while the file's stamp is unchanged and otherwise reads the file and,
 * where allowed, repairs it. Changes run under an exclusive lock: open, edit a copy of the
 * entries, replace the file, update the cache. Open answers with both an error and a cached-file
 * pointer, and the two can be set together; a cached file may also carry damage that forbids
 * writing.
 */
#include "platform/save_store.h"

#include <fcntl.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/data_dir.h"

namespace platform {

namespace {

constexpr mode_t kFileMode = 0600;
// A save file holds a few dozen short entries; one far larger is not the game's.
constexpr size_t kMaxFileBytes = 1024 * 1024;

// The exclusive lock that orders read-modify-write cycles of one file between processes.
class FileLock {
public:
    // Waits without a time limit until the lock is free. A failure does not throw, so the caller
    // must test Held() before touching the data.
    FileLock(const std::filesystem::path& path, std::string* error) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            if (error) *error = "cannot open lock " + path.string() + ": " + std::strerror(errno);
            return;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            // A signal can interrupt the wait without anything being wrong, so the call is simply
            // repeated.
            if (errno == EINTR) continue;
            if (error) *error = "cannot lock " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            // The constructor still returns normally, so the destructor will run; -1 keeps it from
            // closing the descriptor a second time and makes Held() false.
            fd = -1;
            return;
        }
    }
    ~FileLock() {
        if (fd >= 0) ::close(fd);  // closing drops the lock
    }
    // Two copies would close the same descriptor, and the first to go would drop the lock for
    // both.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

}  // namespace

// The cipher's path is built from the member dataDir, not from dir, which has been moved from by
// then. This relies on dataDir being declared before cipher in the class.
SaveStore::SaveStore(std::filesystem::path dir, OnUnreadable onUnreadable)
    : dataDir(std::move(dir)), onUnreadable(onUnreadable), cipher(dataDir / "save.key") {}

SaveStore::Stamp SaveStore::StampOf(const std::filesystem::path& path) const {
    struct stat st {};
    Stamp stamp;
    if (::stat(path.c_str(), &st) != 0) {
        // Only a name that is not there is a missing file; a link that leads nowhere
        // readable is read, and refused with its reason.
        stamp.exists = errno != ENOENT;
        return stamp;
    }
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    // Seconds and nanoseconds are joined in one number: 12 s and 5 ns give 12000000005. The inode
    // is compared as well because a replaced file can have the same size and time as the old one.
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Only the last reported version of each file is remembered: the same stamp again is silent, while
// a changed file that is still bad is reported anew.
void SaveStore::ReportOnce(const std::string& file, const Stamp& stamp, SaveFileProblem problem) {
    auto it = reported.find(file);
    if (it != reported.end() && it->second == stamp) return;
    reported[file] = stamp;
    spdlog::error("save store: {}", problem.message);
    problems.push_back(std::move(problem));
}

namespace {

std::string Joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

}  // namespace

// On Ok, out is set. On an error it is usually null, but a file that was just moved aside gives an
// error together with an empty cached file. The pointer leads into the cache, so a later Open or
// Write of the same file can change what it shows.
SaveError SaveStore::Open(const std::string& file, const CachedFile*& out, bool lockHeld) {
    out = nullptr;
    auto path = dataDir / file;
    if (!sweptTemporaries) {
        RemoveStaleTemporaries(path);
        sweptTemporaries = true;
    }
    // The stamp is taken before the bytes are read. If the file changes in between, new content is
    // cached under an old stamp and the next call reads again; the other order could hide the
    // change behind a matching stamp.
    Stamp stamp = StampOf(path);
    auto cached = files.find(file);
    if (cached != files.end() && cached->second.stamp == stamp) {
        out = &cached->second;
        return {};
    }
    std::string bytes, error;
    ReadResult read =
        stamp.exists ? ReadWholeFile(path, bytes, &error, kMaxFileBytes) : ReadResult::Missing;
    // Nothing is cached here, so each later call tries the file again, and out stays null, which
    // stops Modify from writing.
    if (read == ReadResult::Failed) {
        // Kept as it is and never written over; said once per version of the file, not
        // at every operation.
        std::string message = error + "; the saved data is kept as it is and not used";
        ReportOnce(file, stamp, {SaveProblemKind::CannotOpen, SaveStatus::FileUnreadable, message});
        return {SaveStatus::FileUnreadable, message};
    }
    SaveFileReading reading;
    if (read == ReadResult::Ok) {
        reading = ReadSaveFile(bytes);
        if (!reading.whole) {
            // With Refuse no lock is needed, because Repair then changes nothing on disk.
            if (onUnreadable == OnUnreadable::MoveAside && !lockHeld) {
                // Repairs are made under the writers' lock, from a fresh read.
                std::string why;
                if (!EnsureDataDir(dataDir, &why)) return {SaveStatus::FileUnreadable, why};
                FileLock lock(dataDir / (file + ".lock"), &why);
                if (!lock.Held()) return {SaveStatus::FileUnreadable, why};
                // The second pass takes a new stamp, since another process may have repaired the
                // file while this one waited. It runs with lockHeld set, so it cannot come back
                // here, and the lock lasts until it returns.
                return Open(file, out, true);
            }
            return Repair(file, std::move(reading), stamp, out);
        }
    }
    // A missing file arrives here too, with no entries, and is cached as an empty file whose stamp
    // says it does not exist.
    CachedFile& slot = files[file];
    slot = CachedFile{stamp, std::move(reading.entries), {}};
    out = &slot;
    return {};
}

// Must run under the file's lock unless the mode is Refuse. Ok means that entries can be read, not
// that the file was mended: when it could not be, the slot's damage is set and writers have to
// stop there.
SaveError SaveStore::Repair(const std::string& file, SaveFileReading reading, const Stamp& stamp,
                            const CachedFile*& out) {
    auto path = dataDir / file;
    std::string message = path.string() + " is damaged: " + reading.why;
    bool salvaged = !reading.entries.empty();
    if (salvaged && !reading.dropped.empty())
        message += "; entries that did not verify: " + Joined(reading.dropped);
    std::string error;
    if (onUnreadable == OnUnreadable::Refuse) {
        // Tools read what verifies and change nothing.
        SaveError damage{SaveStatus::FileUnreadable, message};
        if (!salvaged) return damage;
        CachedFile& slot = files[file];
        slot = CachedFile{stamp, std::move(reading.entries), damage};
        out = &slot;
        return {};
    }
    if (!salvaged) {
        auto aside = MoveAside(path, "unreadable", &error);
        if (aside.empty()) {
            message += "; it could not be moved aside (" + error + "), so it is left as it is";
            ReportOnce(file, stamp,
                       {SaveProblemKind::CannotOpen, SaveStatus::FileUnreadable, message});
            return {SaveStatus::FileUnreadable, message};
        }
        message += "; nothing in it verifies; it was moved to " + aside.string() +
                   " and the game starts from defaults";
        ReportOnce(file, stamp, {SaveProblemKind::MovedAside, SaveStatus::FileUnreadable, message});
        CachedFile& slot = files[file];
        // The stamp is taken again after the move. With the name now gone, the next Open finds the
        // same "missing" stamp and uses this empty slot.
        slot = CachedFile{StampOf(path), {}, {}};
        out = &slot;
        // The error goes out together with a usable slot: the Load that met the damage returns
        // FileUnreadable, the next one returns Missing, and a Save carries on from no entries.
        return {SaveStatus::FileUnreadable, message};
    }
    // The entries that verify are kept: the damaged file is kept aside as it is, and the
    // file is written anew with them.
    auto copy = KeepCopyAside(path, "damaged", &error);
    if (copy.empty()) {
        message += "; no copy could be kept (" + error + "), so it is left as it is";
        SaveError damage{SaveStatus::FileUnreadable, message};
        ReportOnce(file, stamp, {SaveProblemKind::CannotOpen, SaveStatus::FileUnreadable, message});
        CachedFile& slot = files[file];
        slot = CachedFile{stamp, std::move(reading.entries), damage};
        out = &slot;
        return {};
    }
    message += "; " + std::to_string(reading.entries.size()) +
               " entries were kept, and the damaged file was kept as " + copy.string();
    // Write gets a copy of the entries, because they are still needed for the slot below if the
    // rewrite fails.
    SaveError written = Write(file, reading.entries);
    if (!written.Ok()) {
        message += "; it could not be rewritten (" + written.message + ")";
        CachedFile& slot = files[file];
        // The slot keeps the stamp of the damaged file, so its entries stay readable and the
        // repair is not tried again until the file changes on disk.
        slot = CachedFile{stamp, std::move(reading.entries), {SaveStatus::FileUnreadable, message}};
        out = &slot;
    } else {
        out = &files[file];
    }
    ReportOnce(file, StampOf(path),
               {SaveProblemKind::EntriesDropped, SaveStatus::FileUnreadable, message});
    return {};
}

// Leaves out untouched unless the entry passes every step. The encrypt flag of the path must match
// how the entry is stored, so a sealed value is not handed to a caller that asked for a plain one.
SaveError SaveStore::ReadEntry(const SavePath& path, const SaveFileEntry& entry, SaveValue& out) {
    std::string where = "\"" + path.tag + "\" in " + path.file;
    auto type = ParseSaveTypeName(entry.type);
    if (!type)
        return {SaveStatus::WrongType, where + " holds an unknown type \"" + entry.type + "\""};
    if (entry.sealed != path.encrypt)
        return {SaveStatus::WrongCipher,
                where + (entry.sealed ? " is enciphered but was read as plain"
                                      : " is plain but was read as enciphered")};
    std::string encoded = entry.value;
    if (entry.sealed) {
        SaveError error = cipher.Unseal(path.tag, entry.type, entry.value, encoded);
        if (!error.Ok()) return {error.status, where + " " + error.message};
    }
    auto value = DecodeSaveValue(*type, encoded);
    // Wiped before the result is tested, so that text which fails to decode is cleared too.
    // sodium_memzero is used because a plain memset on a buffer about to die may be optimised
    // away.
    if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
    if (!value) return {SaveStatus::BadValue, where + " is not a valid " + entry.type};
    out = std::move(*value);
    return {};
}

void SaveStore::LogOnce(const SavePath& path, const SaveError& error) {
    // The status is part of the key, so an entry that later fails in a different way is logged
    // again.
    std::string id = FormatSavePath(path) + " " + SaveStatusName(error.status);
    if (std::find(logged.begin(), logged.end(), id) != logged.end()) return;
    logged.push_back(id);
    spdlog::error("save store: {}", error.message);
}

bool SaveStore::Exists(std::string_view text) {
    std::string why;
    auto path = ParseSavePath(text, &why);
    if (!path) {
        spdlog::error("save store: {}", why);
        return false;
    }
    const CachedFile* file = nullptr;
    // The error is dropped on purpose: entries salvaged from a damaged file still count, and an
    // unreadable file leaves the pointer null, which answers false.
    Open(path->file, file);
    return file != nullptr && file->entries.count(path->tag) != 0;
}

SaveError SaveStore::Load(std::string_view text, SaveValue& out) {
    std::string why;
    auto path = ParseSavePath(text, &why);
    if (!path) return {SaveStatus::BadPath, why};
    const CachedFile* file = nullptr;
    SaveError error = Open(path->file, file);
    if (!error.Ok()) return error;
    // Open returned Ok, so file is not null. Its damage is not tested, since the entries in the
    // slot did verify and may be read.
    auto entry = file->entries.find(path->tag);
    if (entry == file->entries.end())
        return {SaveStatus::Missing, "no entry " + FormatSavePath(*path)};
    error = ReadEntry(*path, entry->second, out);
    if (!error.Ok()) LogOnce(*path, error);
    return error;
}

// Types must match exactly and nothing is converted: an int asked for as a bool gives "holds an
// int, not a bool". The value is loaded into a local first, so out keeps its content on a
// mismatch.
SaveError SaveStore::Load(std::string_view text, SaveType type, SaveValue& out) {
    SaveValue value;
    SaveError error = Load(text, value);
    if (!error.Ok()) return error;
    if (TypeOf(value) != type) {
        // Parsing cannot fail here, as the Load above already accepted the same text.
        auto path = ParseSavePath(text);
        auto named = [](SaveType t) {
            std::string name = SaveTypeName(t);
            return (name[0] == 'i' ? "an " : "a ") + name;
        };
        error = {SaveStatus::WrongType, "\"" + path->tag + "\" in " + path->file + " holds " +
                                            named(TypeOf(value)) + ", not " + named(type)};
        LogOnce(*path, error);
        return error;
    }
    out = std::move(value);
    return {};
}

// Takes no lock itself; callers hold it. The cache changes only after the file was replaced, so a
// failure leaves both as they were.
SaveError SaveStore::Write(const std::string& file, Entries entries) {
    std::string bytes = FormatSaveFile(entries);
    auto path = dataDir / file;
    std::string error;
    if (!ReplaceFileAtomically(path, bytes, kFileMode, &error)) {
        spdlog::error("save store: {}", error);
        return {SaveStatus::WriteFailed, error};
    }
    files[file] = CachedFile{StampOf(path), std::move(entries), {}};
    return {};
}

SaveError SaveStore::Modify(std::string_view text,
                            const std::function<SaveError(const SavePath&, Entries&)>& change) {
    std::string why;
    auto path = ParseSavePath(text, &why);
    if (!path) return {SaveStatus::BadPath, why};
    if (!EnsureDataDir(dataDir, &why)) return {SaveStatus::WriteFailed, why};
    FileLock lock(dataDir / (path->file + ".lock"), &why);
    if (!lock.Held()) return {SaveStatus::WriteFailed, why};
    const CachedFile* file = nullptr;
    // lockHeld must be true: otherwise a repair would open the lock file a second time, and flock
    // would wait for the lock this very call holds.
    SaveError error = Open(path->file, file, true);
    // The pointer is tested rather than the error, because a file just moved aside gives an error
    // with an empty slot, and the change should then go ahead.
    if (file == nullptr) return error;  // never overwrite a file that could not be read
    if (!file->damage.Ok()) return file->damage;
    // Working on a copy keeps the cache equal to the disk when the change or the write fails.
    Entries entries = file->entries;
    error = change(*path, entries);
    if (!error.Ok()) return error;
    return Write(path->file, std::move(entries));
}

SaveError SaveStore::Save(std::string_view text, const SaveValue& value) {
    return Modify(text, [&](const SavePath& path, Entries& entries) -> SaveError {
        SaveFileEntry entry;
        entry.type = SaveTypeName(TypeOf(value));
        entry.sealed = path.encrypt;
        entry.value = EncodeSaveValue(value);
        if (path.encrypt) {
            // A sealed value that the key does not open may be the only copy of a secret
            // (the key file lost or replaced): it is kept for the key to come back.
            auto old = entries.find(path.tag);
            if (old != entries.end() && old->second.sealed &&
                !cipher.Opens(path.tag, old->second.type, old->second.value))
                return {SaveStatus::Undecipherable,
                        "\"" + path.tag + "\" in " + path.file +
                            " holds an enciphered value that the key does not open; it is kept "
                            "(restore save.key, or give it up on purpose)"};
            // Sealing under a key that the other sealed entries do not open would leave
            // them behind for good once the right key comes back.
            bool dependents = false;
            for (const auto& [tag, other] : entries) {
                // The entry being saved is left out: it was checked above and is about to be
                // replaced, so it does not tie the store to the present key.
                if (!other.sealed || tag == path.tag) continue;
                dependents = true;
                if (!cipher.Opens(tag, other.type, other.value))
                    return {SaveStatus::WriteFailed,
                            "\"" + path.tag + "\" in " + path.file +
                                " is not sealed: the key does not open the other enciphered "
                                "entries (\"" +
                                tag + "\"), so it is not theirs (restore save.key)"};
            }
            // The plain text moves out so that entry.value can receive the sealed form. With other
            // sealed entries present only the existing key may be used; without them Seal may
            // create or replace one.
            std::string encoded = std::move(entry.value);
            SaveError error = cipher.Seal(
                path.tag, TypeOf(value), encoded, entry.value,
                dependents ? SaveCipher::KeyUse::Existing : SaveCipher::KeyUse::CreateOrReplace);
            if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
            if (!error.Ok()) {
                if (dependents && !cipher.HasKey())
                    error.message +=
                        " (other enciphered entries were sealed under the key; "
                        "no new key is made while they are kept)";
                return {SaveStatus::WriteFailed, error.message};
            }
        }
        // Replaces whatever the tag held, even a value of another type.
        entries[path.tag] = std::move(entry);
        return {};
    });
}

SaveError SaveStore::Remove(std::string_view text) {
    return Modify(text, [&](const SavePath& path, Entries& entries) -> SaveError {
        // Returning Missing makes Modify stop before Write, so the file is not rewritten for
        // nothing.
        if (entries.erase(path.tag) == 0)
            return {SaveStatus::Missing, "no entry " + FormatSavePath(path)};
        return {};
    });
}

SaveError SaveStore::List(std::string_view name, std::vector<SaveEntryInfo>& out) {
    out.clear();
    if (!IsSaveFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    const CachedFile* file = nullptr;
    SaveError error = Open(std::string(name), file);
    if (file == nullptr) return error;
    for (const auto& [tag, entry] : file->entries) out.push_back({tag, entry.type, entry.sealed});
    // The entries are already in out at this point, so a caller can get a filled list and an error
    // together.
    return error.Ok() ? file->damage : error;
}

SaveError SaveStore::CheckFile(std::string_view name) {
    if (!IsSaveFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    const CachedFile* file = nullptr;
    // Opening may itself repair the file under MoveAside. A successful repair leaves no damage in
    // the slot, so the answer is then Ok.
    SaveError error = Open(std::string(name), file);
    return error.Ok() && file != nullptr ? file->damage : error;
}

// Follows the same steps as Modify, but has to keep a copy of the file between choosing the
// entries and writing.
SaveError SaveStore::DropUndecipherable(std::string_view name, std::vector<std::string>* dropped) {
    if (dropped) dropped->clear();
    if (!IsSaveFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    std::string file(name), why;
    if (!EnsureDataDir(dataDir, &why)) return {SaveStatus::WriteFailed, why};
    FileLock lock(dataDir / (file + ".lock"), &why);
    if (!lock.Held()) return {SaveStatus::WriteFailed, why};
    const CachedFile* cached = nullptr;
    SaveError error = Open(file, cached, true);
    if (cached == nullptr) return error;
    if (!cached->damage.Ok()) return cached->damage;
    Entries entries = cached->entries;
    std::vector<std::string> gone;
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.sealed && !cipher.Opens(it->first, it->second.type, it->second.value)) {
            gone.push_back(it->first);
            // erase returns the next position; stepping on from the erased one would be invalid.
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
    // Filled before the copy and the write, so the tags count as removed only if the call returns
    // Ok.
    if (dropped) *dropped = gone;
    if (gone.empty()) return {};
    auto path = dataDir / file;
    // The copy must exist before the write, since the dropped values are in no other place once
    // the file is replaced.
    auto copy = KeepCopyAside(path, "given-up", &why);
    if (copy.empty()) return {SaveStatus::WriteFailed, why};
    spdlog::warn("save store: giving up the enciphered entries {} of {}; the file was kept as {}",
                 Joined(gone), path.string(), copy.string());
    return Write(file, std::move(entries));
}

std::vector<SaveFileProblem> SaveStore::TakeFileProblems() {
    std::vector<SaveFileProblem> out;
    // The swap empties the member in the same step, which is what makes each problem come out
    // once.
    out.swap(problems);
    for (SaveFileProblem& problem : cipher.TakeProblems()) out.push_back(std::move(problem));
    return out;
}

}  // namespace platform
