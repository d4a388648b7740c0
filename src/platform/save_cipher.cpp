/*
 * Encrypts single save values into base64 text and opens them again with libsodium's secret box,
 * under one key read from a key file. Seal and Unseal both begin in Key, which serves a cached key
 * while the key file's stamp is unchanged and otherwise reads the file, or creates it where the
 * caller's KeyUse permits. Key hands out copies, which the calling method wipes before it returns.
 * Opens and HasKey run the same paths and keep only the verdict. A damaged key file is logged and
 * queued by ReportOnce until TakeProblems collects it.
 */
#include "platform/save_cipher.h"

#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>

#include <cstring>

#include "platform/atomic_file.h"
#include "platform/data_dir.h"

namespace platform {

namespace {

// The key file holds the raw key and nothing else, so its size must match exactly: a line break
// added to the 32 bytes makes 33 and counts as damage.
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr mode_t kKeyMode = 0600;

// The length macro counts the closing null that libsodium writes, so the string is cut back
// afterwards: 52 bytes need a buffer of 73 and give 72 characters.
std::string ToBase64(std::string_view bytes) {
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Decoded bytes never outnumber their base64 characters, so a buffer of text.size() is enough.
// With no end pointer passed, libsodium fails unless the whole text decodes, so trailing junk
// gives nullopt.
std::optional<std::string> FromBase64(std::string_view text) {
    std::string out(text.size(), '\0');
    size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

}  // namespace

SaveCipher::SaveCipher(std::filesystem::path path) : keyPath(std::move(path)) {
    // Thread-safe and idempotent; fails only when the system has no random source.
    if (sodium_init() < 0) spdlog::critical("save store: libsodium cannot start");
}

SaveCipher::~SaveCipher() {
    ForgetKey();
}

std::vector<SaveFileProblem> SaveCipher::TakeProblems() {
    std::vector<SaveFileProblem> out;
    out.swap(problems);
    return out;
}

// lstat describes a link itself, not its target. When it fails the stamp stays at its defaults, so
// two stamps of a missing file compare equal.
SaveCipher::KeyStamp SaveCipher::StampOfKey() const {
    struct stat st {};
    KeyStamp stamp;
    if (::lstat(keyPath.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

// Clearing alone would leave the key bytes in the string's buffer, so they are overwritten first.
void SaveCipher::ForgetKey() {
    if (!key.empty()) sodium_memzero(key.data(), key.size());
    key.clear();
}

// Fills out with a copy of the key, which the caller must wipe; on failure out is left as it was.
// Creating a key takes two rounds of the loop: the first publishes it, the second reads it back
// from the file.
SaveError SaveCipher::Key(KeyUse use, std::string& out) {
    // The key file is looked at on every use: a key put back by the player (or replaced
    // by another process) is seen at once.
    KeyStamp stamp = StampOfKey();
    // The empty test matters: before any key is read, keyStamp equals the stamp of a missing file,
    // and an empty key would pass as found.
    if (!key.empty() && stamp == keyStamp) {
        out = key;
        return {};
    }
    ForgetKey();
    const auto& path = keyPath;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string bytes, error;
        // Taken before the read. If the file is swapped in between, the older stamp is cached, the
        // next use sees a mismatch and the file is read again.
        stamp = StampOfKey();
        // A key is a few bytes; anything longer is not one (and a link to a device is
        // never read without end).
        ReadResult read = ReadWholeFile(path, bytes, &error, kKeyBytes + 1);
        if (read == ReadResult::Ok && bytes.size() == kKeyBytes) {
            struct stat st {};
            // Any group or other bit triggers this: 0644 & 077 is 044, while 0600 gives 0.
            // Changing the mode alters neither size nor modification time, so the stamp still
            // matches.
            if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
                spdlog::warn("save store: {} was readable by others; now owner-only",
                             path.string());
                ::chmod(path.c_str(), kKeyMode);
            }
            key = bytes;
            keyStamp = stamp;
            sodium_memzero(bytes.data(), bytes.size());
            out = key;
            return {};
        }
        // Wiping keeps the string's length, so the message below can still tell how many bytes
        // were read.
        if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
        if (read != ReadResult::Missing) {
            // A damaged key opens nothing. It stays where it is, so that entries sealed
            // under the real key are not given up for a new one: only a write that no
            // sealed entry depends on may put it aside and start a new key.
            std::string message =
                read == ReadResult::Failed
                    ? "the key file cannot be read (" + error + ")"
                    : "the key file " + path.string() + " is damaged (" +
                          (bytes.size() > kKeyBytes ? "too long"
                                                    : std::to_string(bytes.size()) + " bytes") +
                          ")";
            ReportOnce(stamp, message);
            if (use == KeyUse::Existing)
                return {SaveStatus::Undecipherable, message + "; restore save.key"};
            // The name has to be free before a new key can be published under it, so a failed move
            // ends the attempt.
            auto aside = MoveAside(path, "unreadable", &error);
            if (aside.empty()) return {SaveStatus::WriteFailed, message + "; " + error};
            spdlog::warn("save store: {}; nothing depends on it, so it was moved to {}", message,
                         aside.string());
        } else if (use == KeyUse::Existing) {
            return {SaveStatus::Undecipherable, "the key file " + path.string() + " is missing"};
        }
        if (!EnsureDataDir(path.parent_path(), &error)) return {SaveStatus::WriteFailed, error};
        std::string fresh(kKeyBytes, '\0');
        randombytes_buf(fresh.data(), fresh.size());
        bool existed = false;
        bool published = PublishFileOnce(path, fresh, kKeyMode, &existed, &error);
        sodium_memzero(fresh.data(), fresh.size());
        if (!published && !existed) return {SaveStatus::WriteFailed, error};
        // Either ours is in place or another process won the race: read what is there.
    }
    return {SaveStatus::Undecipherable, "the key file " + path.string() + " keeps changing"};
}

// Tells of a damaged file once per stamp; when the file changes and is still damaged, it is told
// again.
void SaveCipher::ReportOnce(const KeyStamp& stamp, const std::string& message) {
    if (reportedDamage && stamp == reportedStamp) return;
    reportedDamage = true;
    reportedStamp = stamp;
    spdlog::error("save store: {}; enciphered entries sealed under the real key cannot be read",
                  message);
    problems.push_back({SaveProblemKind::KeyDamaged, SaveStatus::Undecipherable,
                        message + "; enciphered entries sealed under the real key cannot be read"});
}

bool SaveCipher::Opens(std::string_view tag, std::string_view type, std::string_view sealed) {
    std::string encoded;
    bool ok = Unseal(tag, type, sealed, encoded).Ok();
    if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
    return ok;
}

bool SaveCipher::HasKey() {
    std::string secret;
    bool ok = Key(KeyUse::Existing, secret).Ok();
    if (!secret.empty()) sodium_memzero(secret.data(), secret.size());
    return ok;
}

// Any key failure comes back as WriteFailed with the key's message, and out is then left
// unchanged.
SaveError SaveCipher::Seal(std::string_view tag, SaveType type, std::string_view encoded,
                           std::string& out, KeyUse use) {
    std::string secret;
    SaveError error = Key(use, secret);
    if (!error.Ok()) return {SaveStatus::WriteFailed, error.message};
    std::string plain = std::string(tag) + " " + SaveTypeName(type) + " " + std::string(encoded);
    // The box is nonce, then authentication code, then ciphertext. Tag "gold", type int and value
    // 250 give the 12 bytes "gold int 250", so the box takes 24 + 16 + 12 = 52 bytes.
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one; the same value sealed
    // twice gives different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(secret.data()));
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(secret.data(), secret.size());
    out = ToBase64(box);
    return {};
}

// Sets encoded only on success. The error messages have no subject, so a caller can put the
// entry's name in front.
SaveError SaveCipher::Unseal(std::string_view tag, std::string_view type, std::string_view sealed,
                             std::string& encoded) {
    std::string secret;
    SaveError error = Key(KeyUse::Existing, secret);
    if (!error.Ok()) return {SaveStatus::Undecipherable, "cannot be deciphered: " + error.message};
    auto box = FromBase64(sealed);
    size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // A shorter box cannot hold nonce and code, and the subtraction below would wrap around.
    if (!box || box->size() < overhead) {
        sodium_memzero(secret.data(), secret.size());
        return {SaveStatus::Undecipherable, "is not a sealed value"};
    }
    std::string plain(box->size() - overhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        box->size() - crypto_secretbox_NONCEBYTES, nonce,
                                        reinterpret_cast<const unsigned char*>(secret.data()));
    sodium_memzero(secret.data(), secret.size());
    std::string prefix = std::string(tag) + " " + std::string(type) + " ";
    // The prefix is compared only once the box has authenticated; a plain text shorter than the
    // prefix also counts as a mismatch.
    if (rc != 0 || plain.compare(0, prefix.size(), prefix) != 0) {
        sodium_memzero(plain.data(), plain.size());
        return {SaveStatus::Undecipherable, "does not decipher under the key"};
    }
    encoded = plain.substr(prefix.size());
    sodium_memzero(plain.data(), plain.size());
    return {};
}

}  // namespace platform
