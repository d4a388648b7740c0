#pragma once
// The cipher of enciphered save entries: libsodium's secret box under a random 32-byte
// key kept in one file of the data folder ("save.key", mode 0600). The tag and type are
// sealed with the value, so a sealed value copied under another tag does not open.
// Key bytes and opened texts are wiped from memory after use. A key file that is missing
// or damaged is never replaced while sealed entries may depend on it (KeyUse).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/save_types.h"

namespace platform {

class SaveCipher {
public:
    // How a use may come by a key when the key file holds none.
    enum class KeyUse {
        Existing,         // only the key in the file (reads; writes while other sealed
                          // entries depend on the key)
        CreateOrReplace,  // make one when there is none, putting a damaged key file
                          // aside; only when no sealed entry depends on the key
    };

    explicit SaveCipher(std::filesystem::path keyPath);
    ~SaveCipher();  // wipes the key
    SaveCipher(const SaveCipher&) = delete;
    SaveCipher& operator=(const SaveCipher&) = delete;

    // Seals the encoded value of an entry. WriteFailed or Undecipherable when the use
    // finds no key it may take.
    SaveError Seal(std::string_view tag, SaveType type, std::string_view encoded,
                   std::string& sealed, KeyUse use);
    // Opens a sealed value stored under tag with the type name; out gets the encoded
    // value. Undecipherable when it does not open (other key, no key, damaged).
    SaveError Unseal(std::string_view tag, std::string_view type, std::string_view sealed,
                     std::string& encoded);
    bool Opens(std::string_view tag, std::string_view type, std::string_view sealed);
    bool HasKey();  // a usable key file is there

    // Key-file problems met since the last call (a damaged key file, told once).
    std::vector<SaveFileProblem> TakeProblems();
    const std::filesystem::path& KeyPath() const { return keyPath; }

private:
    struct KeyStamp {
        bool exists = false;
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const KeyStamp&) const = default;
    };

    SaveError Key(KeyUse use, std::string& out);
    KeyStamp StampOfKey() const;
    void ForgetKey();
    void ReportOnce(const KeyStamp& stamp, const std::string& message);

    std::filesystem::path keyPath;
    std::string key;    // once read, wiped on destruction
    KeyStamp keyStamp;  // of the file the key was read from
    bool reportedDamage = false;
    KeyStamp reportedStamp;
    std::vector<SaveFileProblem> problems;
};

}  // namespace platform
