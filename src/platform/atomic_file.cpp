/*
 * Writes files by way of a flushed temporary in the same folder, which is then renamed or linked
 * to its final name, so a reader finds either no partial file or the previous whole one. Both
 * writers share WriteTemporary and finish with SyncFolder. Reading accepts regular files only, up
 * to a size limit, while MoveAside and KeepCopyAside share AsideName to put a file under a dated
 * name beside the original. Temporaries carry their writer's process id, which
 * RemoveStaleTemporaries uses to find those left by ended processes.
 */
#include "platform/atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <system_error>

namespace platform {

namespace {

std::string ErrnoText(int code) {
    return std::error_code(code, std::generic_category()).message();
}

// Takes the code as a value because a close or unlink on the way here may overwrite errno.
void SetError(std::string* error, const std::string& what, const std::filesystem::path& path,
              int code) {
    if (error) *error = what + " " + path.string() + ": " + ErrnoText(code);
}

// A bare name such as "a.json" has an empty parent, which cannot be opened as a folder, so "."
// stands in for it.
std::filesystem::path FolderOf(const std::filesystem::path& path) {
    auto parent = path.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

// Flushing a file does not cover its directory entry; without this step a power loss could undo a
// rename or link that had already succeeded.
bool SyncFolder(const std::filesystem::path& folder, std::string* error) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, "cannot open folder", folder, errno);
        return false;
    }
    int rc = ::fsync(fd);
    int code = errno;
    ::close(fd);
    if (rc != 0) {
        SetError(error, "cannot flush folder", folder, code);
        return false;
    }
    return true;
}

// Temporaries are named "<name>.tmp.<pid>.<n>" so that a later run can tell whose
// they are and clear the ones of dead writers.
std::string TempPrefix(const std::filesystem::path& path) {
    return path.filename().string() + ".tmp.";
}

std::filesystem::path TempPathFor(const std::filesystem::path& path) {
    // For "save.json" in process 812 the first name is "save.json.tmp.812.0". The atomic counter
    // keeps threads apart, and staying in the target's folder matters because rename and link
    // cannot cross file systems.
    static std::atomic<unsigned> counter{0};
    return FolderOf(path) / (TempPrefix(path) + std::to_string(::getpid()) + "." +
                             std::to_string(counter.fetch_add(1)));
}

bool WriteAll(int fd, std::string_view bytes) {
    // A write may take only part of the data: if 4096 of 10000 bytes go through, the next round
    // offers the other 5904. An interrupted call is simply repeated.
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Writes and flushes a new temporary file; returns its path, empty on failure.
std::filesystem::path WriteTemporary(const std::filesystem::path& path, std::string_view bytes,
                                     mode_t mode, std::string* error) {
    auto temp = TempPathFor(path);
    // O_EXCL makes an existing file of that name an error, so the content of another temporary is
    // not overwritten.
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        SetError(error, "cannot create", temp, errno);
        return {};
    }
    // fchmod is needed because the umask trims the mode given to open: with umask 022, 0666 would
    // end up as 0644. The flush has to come before the caller renames or links the file, or a
    // crash could leave the final name pointing at incomplete data.
    bool ok = WriteAll(fd, bytes) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    int code = errno;
    // close can report a delayed write error, which counts as a failure too, but it must not hide
    // the code of an earlier one.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        SetError(error, "cannot write", temp, code);
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace

const char* FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Missing is kept apart from Failed and leaves error untouched; a link to nowhere also counts as
// Missing. Only Ok leaves content in out, which is empty after the other results.
ReadResult ReadWholeFile(const std::filesystem::path& path, std::string& out, std::string* error,
                         size_t maxBytes) {
    out.clear();
    // O_NONBLOCK: opening a FIFO or a device must not wait for a writer; the kind of file
    // is checked on the opened descriptor, so a link swapped meanwhile changes nothing.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return ReadResult::Missing;
        SetError(error, "cannot open", path, errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetError(error, "cannot examine", path, errno);
        ::close(fd);
        return ReadResult::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) *error = path.string() + " is " + FileKindName(st.st_mode) + ", not a file";
        ::close(fd);
        return ReadResult::Failed;
    }
    auto tooLarge = [&] {
        if (error)
            *error = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
        ::close(fd);
        return ReadResult::Failed;
    };
    // Checking the reported size first avoids reading a file that is already too big. The limit is
    // inclusive: exactly maxBytes still passes.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) return tooLarge();
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            SetError(error, "cannot read", path, errno);
            ::close(fd);
            out.clear();
            return ReadResult::Failed;
        }
        // A file growing while it is read is held to the same limit.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {
            out.clear();
            return tooLarge();
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ReadResult::Ok;
}

bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                           std::string* error) {
    auto temp = WriteTemporary(path, bytes, mode, error);
    if (temp.empty()) return false;
    // rename swaps the name in one step, and if path is a symbolic link, the link itself is
    // replaced, not its target. A false from the folder flush below comes after this point, when
    // path already has the new content.
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot replace", path, errno);
        ::unlink(temp.c_str());
        return false;
    }
    return SyncFolder(FolderOf(path), error);
}

bool PublishFileOnce(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                     bool* existed, std::string* error) {
    if (existed) *existed = false;
    auto temp = WriteTemporary(path, bytes, mode, error);
    if (temp.empty()) return false;
    // link() never replaces an existing name, unlike rename().
    int rc = ::link(temp.c_str(), path.c_str());
    // Saved before unlink can change it. On success the data lives on under path, so the temporary
    // name is dropped either way.
    int code = errno;
    ::unlink(temp.c_str());
    if (rc != 0) {
        // Losing to an existing file is told apart from an error: the result is false, but existed
        // is set and the error text is empty.
        if (code == EEXIST) {
            if (existed) *existed = true;
            if (error) error->clear();
        } else {
            SetError(error, "cannot create", path, code);
        }
        return false;
    }
    return SyncFolder(FolderOf(path), error);
}

namespace {

std::string AsideBase(const std::filesystem::path& path, std::string_view reason) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // The stamp counts whole seconds, so two calls within one second produce the same base;
    // AsideName then adds a number.
    return path.filename().string() + "." + std::string(reason) + "-" + stamp;
}

// Gives path a second name beside it (or, with move, renames it there; renameat2 with
// RENAME_NOREPLACE never replaces a name another copy took first).
std::filesystem::path AsideName(const std::filesystem::path& path, std::string_view reason,
                                bool move, std::string* error) {
    std::string base = AsideBase(path, reason);
    // The first try uses the plain base, later ones append "-2" up to "-999". Only a taken name
    // (EEXIST) leads to another round; other errors end the search.
    for (int n = 1; n < 1000; ++n) {
        auto target = FolderOf(path) / (n == 1 ? base : base + "-" + std::to_string(n));
        int rc = 0;
        if (move) {
            rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
            if (rc != 0 && errno == EINVAL) {
                // A file system without RENAME_NOREPLACE: a second name, then drop the first
                // (a folder cannot get a second name; it is renamed when the name is free).
                rc = ::link(path.c_str(), target.c_str());
                // link also fails with EEXIST on a taken name, so this route moves on to the next
                // number and keeps earlier copies as well.
                if (rc == 0) {
                    ::unlink(path.c_str());
                } else if (errno == EPERM && !std::filesystem::exists(target)) {
                    rc = ::rename(path.c_str(), target.c_str());
                }
            }
        } else {
            // The copy is a hard link to the same data, so writing into path in place would change
            // both. ReplaceFileAtomically gives path a new file and leaves the copy as it was.
            rc = ::link(path.c_str(), target.c_str());
        }
        if (rc == 0) {
            // The new name already exists, so a failed flush is ignored and the target is still
            // returned.
            SyncFolder(FolderOf(path), nullptr);
            return target;
        }
        if (errno != EEXIST) {
            SetError(error, move ? "cannot move aside" : "cannot keep a copy of", path, errno);
            return {};
        }
    }
    if (error) *error = "cannot move aside " + path.string() + ": too many earlier copies";
    return {};
}

}  // namespace

std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view reason,
                                std::string* error) {
    return AsideName(path, reason, true, error);
}

std::filesystem::path KeepCopyAside(const std::filesystem::path& path, std::string_view reason,
                                    std::string* error) {
    return AsideName(path, reason, false, error);
}

void RemoveStaleTemporaries(const std::filesystem::path& path) {
    std::error_code ec;
    std::string prefix = TempPrefix(path);
    for (const auto& item : std::filesystem::directory_iterator(FolderOf(path), ec)) {
        std::string name = item.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        int pid = 0;
        auto [end, err] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
        // "812.0" yields pid 812 with end at the dot. If the digits run to the end of the name,
        // end points at the string's terminating null and the entry is skipped. Zero and negative
        // ids must not reach kill, where they address groups of processes.
        if (err != std::errc() || end == rest.data() || *end != '.' || pid <= 0) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. Just ESRCH proves
        // it is gone; EPERM means it runs under another user, so its file stays.
        if (::kill(pid, 0) != 0 && errno == ESRCH) std::filesystem::remove(item.path(), ec);
    }
}

}  // namespace platform
