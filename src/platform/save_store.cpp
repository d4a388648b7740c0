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

// The exclusive lock that orders read-modify-write cycles of one file between processes.
class FileLock {
public:
    FileLock(const std::filesystem::path& path, std::string* error) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            if (error) *error = "cannot open lock " + path.string() + ": " + std::strerror(errno);
            return;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno == EINTR) continue;
            if (error) *error = "cannot lock " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            fd = -1;
            return;
        }
    }
    ~FileLock() {
        if (fd >= 0) ::close(fd);  // closing drops the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

}  // namespace

SaveStore::SaveStore(std::filesystem::path dir, OnUnreadable onUnreadable)
    : dataDir(std::move(dir)), onUnreadable(onUnreadable), cipher(dataDir / "save.key") {}

SaveStore::Stamp SaveStore::StampOf(const std::filesystem::path& path) const {
    struct stat st {};
    Stamp stamp;
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

SaveError SaveStore::Open(const std::string& file, const CachedFile*& out) {
    out = nullptr;
    auto path = dataDir / file;
    if (!sweptTemporaries) {
        RemoveStaleTemporaries(path);
        sweptTemporaries = true;
    }
    Stamp stamp = StampOf(path);
    auto cached = files.find(file);
    if (cached != files.end() && cached->second.stamp == stamp) {
        out = &cached->second;
        return {};
    }
    CachedFile fresh;
    std::string bytes, error;
    ReadResult read = stamp.exists ? ReadWholeFile(path, bytes, &error) : ReadResult::Missing;
    if (read == ReadResult::Failed) {
        spdlog::error("save store: {}", error);
        return {SaveStatus::FileUnreadable, error};
    }
    if (read == ReadResult::Ok) {
        std::string why;
        bool parsed = ParseSaveFile(bytes, fresh.entries, why);
        if (!parsed) {
            std::string message = path.string() + " cannot be read: " + why;
            if (onUnreadable == OnUnreadable::Refuse) return {SaveStatus::FileUnreadable, message};
            auto aside = MoveAside(path, "unreadable", &error);
            if (aside.empty()) {
                message += "; it could not be moved aside (" + error + "), so it is left as it is";
                spdlog::error("save store: {}", message);
                return {SaveStatus::FileUnreadable, message};
            }
            message += "; it was moved to " + aside.string() + " and the game starts from defaults";
            spdlog::error("save store: {}", message);
            SaveError problem{SaveStatus::FileUnreadable, message};
            problems.push_back(problem);
            CachedFile& slot = files[file];
            slot = CachedFile{StampOf(path), {}};
            out = &slot;
            return problem;
        }
    }
    fresh.stamp = stamp;
    CachedFile& slot = files[file];
    slot = std::move(fresh);
    out = &slot;
    return {};
}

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
    if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
    if (!value) return {SaveStatus::BadValue, where + " is not a valid " + entry.type};
    out = std::move(*value);
    return {};
}

void SaveStore::LogOnce(const SavePath& path, const SaveError& error) {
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
    auto entry = file->entries.find(path->tag);
    if (entry == file->entries.end())
        return {SaveStatus::Missing, "no entry " + FormatSavePath(*path)};
    error = ReadEntry(*path, entry->second, out);
    if (!error.Ok()) LogOnce(*path, error);
    return error;
}

SaveError SaveStore::Load(std::string_view text, SaveType type, SaveValue& out) {
    SaveValue value;
    SaveError error = Load(text, value);
    if (!error.Ok()) return error;
    if (TypeOf(value) != type) {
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

SaveError SaveStore::Write(const std::string& file, Entries entries) {
    std::string bytes = FormatSaveFile(entries);
    auto path = dataDir / file;
    std::string error;
    if (!ReplaceFileAtomically(path, bytes, kFileMode, &error)) {
        spdlog::error("save store: {}", error);
        return {SaveStatus::WriteFailed, error};
    }
    files[file] = CachedFile{StampOf(path), std::move(entries)};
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
    SaveError error = Open(path->file, file);
    if (file == nullptr) return error;  // never overwrite a file that could not be read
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
            std::string encoded = std::move(entry.value);
            SaveError error = cipher.Seal(path.tag, TypeOf(value), encoded, entry.value);
            if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
            if (!error.Ok()) return error;
        }
        entries[path.tag] = std::move(entry);
        return {};
    });
}

SaveError SaveStore::Remove(std::string_view text) {
    return Modify(text, [&](const SavePath& path, Entries& entries) -> SaveError {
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
    return error;
}

SaveError SaveStore::CheckFile(std::string_view name) {
    if (!IsSaveFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    const CachedFile* file = nullptr;
    return Open(std::string(name), file);
}

std::vector<SaveError> SaveStore::TakeFileProblems() {
    std::vector<SaveError> out;
    out.swap(problems);
    for (SaveError& problem : cipher.TakeProblems()) out.push_back(std::move(problem));
    return out;
}

}  // namespace platform
