#pragma once
// The cipher of enciphered save entries: libsodium's secret box under a random 32-byte
// key kept in one file of the data folder ("save.key", mode 0600). The tag and type are
// sealed with the value, so a sealed value copied under another tag does not open.
// Key bytes and opened texts are wiped from memory after use.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_types.h"

namespace platform {

class SaveCipher {
public:
    explicit SaveCipher(std::filesystem::path keyPath);
    ~SaveCipher();  // wipes the key
    SaveCipher(const SaveCipher&) = delete;
    SaveCipher& operator=(const SaveCipher&) = delete;

    // Seals the encoded value of an entry; makes the key on first use. WriteFailed when
    // there is no key and none can be made.
    SaveError Seal(std::string_view tag, SaveType type, std::string_view encoded,
                   std::string& sealed);
    // Opens a sealed value stored under tag with the type name; out gets the encoded
    // value. Undecipherable when it does not open (other key, no key, damaged).
    SaveError Unseal(std::string_view tag, std::string_view type, std::string_view sealed,
                     std::string& encoded);

    // Key-file problems met since the last call (a damaged key moved aside).
    std::vector<SaveError> TakeProblems();
    const std::filesystem::path& KeyPath() const { return keyPath; }

private:
    SaveError Key(bool create, std::string& out);

    std::filesystem::path keyPath;
    std::string key;  // once read, wiped on destruction
    std::vector<SaveError> problems;
};

}  // namespace platform
