#pragma once
// The text forms of the save-file package: value texts, path texts and the file itself.
// Pure functions, no I/O. See docs/save-store.md for the layout.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_types.h"

namespace platform {

// ---- Value texts ------------------------------------------------------------------------

// Plain text of a value as the file and the hanvel-save tool write it ("1500", "true",
// "0.7", "1,2,3"); texts are returned as they are.
std::string FormatSaveValue(const SaveValue& value);
// Reads a value of the given type from the text FormatSaveValue writes (texts taken
// as they are). Nothing when the text is not a value of that type.
std::optional<SaveValue> ParseSaveValue(SaveType type, std::string_view text);

// The one-line form of a value inside the file: as FormatSaveValue, with texts escaped
// so that they never break a line. DecodeSaveValue reads it back.
std::string EncodeSaveValue(const SaveValue& value);
std::optional<SaveValue> DecodeSaveValue(SaveType type, std::string_view text);

// ---- Path texts -------------------------------------------------------------------------

std::optional<SavePath> ParseSavePath(std::string_view text, std::string* error = nullptr);
std::string FormatSavePath(const SavePath& path);
// A save file is a plain name inside the data folder, clear of the names the store keeps
// beside it (its key, lock files, temporaries).
bool IsSaveFileName(std::string_view name);

// ---- The file ---------------------------------------------------------------------------

// One entry line as stored: the type name is kept even when this version does not know
// it, and the value stays in its encoded form (escaped text, or the sealed box).
struct SaveFileEntry {
    std::string type;
    bool sealed = false;
    std::string value;
};
using SaveFileEntries = std::map<std::string, SaveFileEntry, std::less<>>;

// What a file holds. A file that verifies as a whole gives all its entries; a damaged one
// gives the entries that still verify on their own (salvage) and names the others.
struct SaveFileReading {
    SaveFileEntries entries;
    bool whole = false;                // entries are the whole file
    std::string why;                   // when not whole: the first fault found
    std::vector<std::string> dropped;  // entries that did not verify: "\"tag\"" or "line N"
};
SaveFileReading ReadSaveFile(std::string_view bytes);
// The bytes of a file holding entries (sorted by tag, so equal contents give equal bytes).
std::string FormatSaveFile(const SaveFileEntries& entries);

// The check value of a file's end line over the bytes before it (for tools and tests
// that build or repair a file by hand).
std::string SaveFileChecksum(std::string_view bytes);

}  // namespace platform
