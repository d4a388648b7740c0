#pragma once
// Whole-file reads and crash-safe writes. A replaced file is either the old bytes or
// the new ones whatever moment the writer dies at: the bytes go to a temporary file in
// the same folder, which is flushed to disk and renamed over the target, and the
// folder itself is flushed so the rename survives a power cut.

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Files read whole are small; anything larger is refused rather than read.
inline constexpr size_t kDefaultReadLimit = 16 * 1024 * 1024;

// Reads the whole file into out. Missing when it does not exist; Failed with a
// message in *error when it exists but cannot be read: not a regular file (a folder, a
// FIFO, a device: none is opened in a way that could block), larger than maxBytes, no
// permission, an I/O error.
ReadResult ReadWholeFile(const std::filesystem::path& path, std::string& out,
                         std::string* error = nullptr, size_t maxBytes = kDefaultReadLimit);

// Replaces path with bytes atomically; the file gets the permission bits mode. On
// failure the old file is untouched, the temporary file removed and *error says why.
bool ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                           std::string* error = nullptr);

// Creates path with bytes only if it does not exist yet, atomically and without ever
// replacing a file another process published first (*existed is then true and the
// call returns false with no error text).
bool PublishFileOnce(const std::filesystem::path& path, std::string_view bytes, mode_t mode,
                     bool* existed, std::string* error = nullptr);

// Renames path to "<name>.<reason>-YYYYMMDD-HHMMSS" in the same folder (with "-2",
// "-3", ... when that name is taken) and returns the new path; empty on failure. Works
// for a folder too.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string_view reason,
                                std::string* error = nullptr);
// As MoveAside, but the original stays where it is: the copy is a second name (a hard
// link) of the same bytes, which the next atomic replace of path leaves untouched.
std::filesystem::path KeepCopyAside(const std::filesystem::path& path, std::string_view reason,
                                    std::string* error = nullptr);
// Removes temporary files of path left behind by writers that died mid-write (their
// process no longer exists). Temporaries of living writers are left alone.
void RemoveStaleTemporaries(const std::filesystem::path& path);

}  // namespace platform
