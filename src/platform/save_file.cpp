/*
 * Keeps typed values in checksummed text files, addressed by paths such as
 * "main.sav?tag=gold&encrypt=true". Reads parse the path, go through Open, which caches a file's
 * entries under its stamp, and decode one entry in ReadEntry. Save and Remove go through Modify,
 * which takes a lock between processes, opens the file again, changes a copy of the entries and
 * lets Write replace the whole file. Sealed entries use a key that Key loads once and keeps for
 * the life of the store. Open can return an error and still supply an empty file, so callers check
 * the pointer as well as the status.
 */
#include "platform/save_file.h"

#include <fcntl.h>
#include <sodium.h>
#include <spdlog/spdlog.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/data_dir.h"

namespace platform {

namespace {

// File layout (one entry a line, '\n' ends every line):
//   hanvel-save 1
//   <tag> <type> plain <value as text, escaped>
//   <tag> <type> sealed <base64 of nonce + secret box of "<tag> <type> <value>">
//   end <entry count> <BLAKE2b-128 of every byte before this line, hex>
// The last line lets a reader tell a whole file from a truncated or damaged one.
constexpr std::string_view kHeader = "hanvel-save 1";
// Write puts one of these two words on each entry line and Open accepts no other, so changing them
// makes existing files unreadable.
constexpr std::string_view kPlain = "plain";
constexpr std::string_view kSealed = "sealed";
// Written as hex, so the checksum field of the end line is exactly 32 characters.
constexpr size_t kCheckBytes = 16;
constexpr size_t kKeyBytes = crypto_secretbox_KEYBYTES;
constexpr mode_t kFileMode = 0600;

// Indexed by the numeric value of SaveType, so the order must follow the enum. The names are
// stored in files and inside sealed texts; renaming one makes old entries of that type unreadable.
const char* const kTypeNames[SaveTypeCount] = {"bool", "int", "long", "float", "text", "ints"};

// Leaves out the space, which separates fields on an entry line, and '?', '&' and '=', which
// separate the parts of a save path. Names can therefore be written to both without escaping.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool ValidTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), IsNameChar);
}

// A save file is a plain name inside the data folder, clear of the names the store
// keeps beside it (its key, lock files, temporaries).
bool ValidFileName(std::string_view name) {
    // Modify locks "main.sav" through "main.sav.lock", so a save file with such an ending could
    // collide with another file's lock. The slash is not a name character, which keeps names
    // inside the folder.
    auto endsWith = [&](std::string_view s) {
        return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    };
    return !name.empty() && name.size() <= 128 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), IsNameChar) && name != "save.key" &&
           !endsWith(".lock") && name.find(".tmp.") == std::string_view::npos;
}

// Accepts a number only when it fills the whole text and fits Int: "12a", " 12", "+12" and, for 32
// bits, "2147483648" all give nullopt.
template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    Int value{};
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (err != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Texts are kept on one line: backslash, line breaks, tabs and other control bytes
// are escaped; every other byte (UTF-8 included) is written as it is.
std::string EscapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    static const char hex[] = "0123456789abcdef";
    // The loop variable is unsigned so that UTF-8 bytes from 0x80 up do not turn negative and pass
    // the test for control bytes below.
    for (unsigned char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    // High half first: the escape byte 0x1b gives digits 1 and 11, written as
                    // \x1b.
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reverses EscapeText. A lone backslash at the end, an unknown escape or a bad hex pair gives
// nullopt, which ReadEntry turns into BadValue instead of guessing at the text.
std::optional<std::string> UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Here i stands on the 'x' and both digits must exist. In \x1f, i is 1 and the
                // size 4, so index 3 is still inside, and the result is 1 * 16 + 15 = 31.
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                // Skips the two digits; the loop's own step then moves past the last of them.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// The one-line form of a value inside the file.
std::string EncodeValue(const SaveValue& value) {
    // Only texts need escaping: the other types are formatted from letters, digits, signs, dots
    // and commas, so they cannot break the line.
    if (auto* text = std::get_if<std::string>(&value)) return EscapeText(*text);
    return FormatSaveValue(value);
}

// Counterpart of EncodeValue: a text is unescaped here, because ParseSaveValue takes texts exactly
// as given.
std::optional<SaveValue> DecodeValue(SaveType type, std::string_view text) {
    if (type != SaveType::Text) return ParseSaveValue(type, text);
    auto unescaped = UnescapeText(text);
    if (!unescaped) return std::nullopt;
    return SaveValue(std::move(*unescaped));
}

std::string Hex(const unsigned char* bytes, size_t n) {
    std::string out(n * 2, '0');
    // sodium_bin2hex also writes a closing null, hence the size plus one; it lands on the string's
    // own terminator.
    sodium_bin2hex(out.data(), out.size() + 1, bytes, n);
    return out;
}

// An unkeyed BLAKE2b hash. ParseFile compares its lower-case hex character by character, so the
// digits must keep that case.
std::string Checksum(std::string_view bytes) {
    unsigned char hash[kCheckBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    return Hex(hash, sizeof hash);
}

std::string ToBase64(std::string_view bytes) {
    // The macro's length includes the closing null, which the resize below removes again.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Gives nullopt unless the whole text is valid base64. The buffer starts at the text's length,
// which the decoded bytes cannot exceed, and is then cut to the real size.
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

// Splits off the text up to the first space.
std::string_view Field(std::string_view& rest) {
    size_t space = rest.find(' ');
    std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

// The exclusive lock that orders read-modify-write cycles of one file between processes.
class FileLock {
public:
    FileLock(const std::filesystem::path& path, std::string* error) {
        // O_CLOEXEC keeps a started program from inheriting the descriptor, which would hold the
        // lock after this process has closed it.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (fd < 0) {
            if (error) *error = "cannot open lock " + path.string() + ": " + std::strerror(errno);
            return;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            // A signal can interrupt the wait; that is no failure, so the wait starts again.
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
    // A copy would close the same descriptor twice and drop the lock early.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd >= 0; }

private:
    int fd = -1;
};

}  // namespace

std::string SaveFileChecksum(std::string_view bytes) {
    return Checksum(bytes);
}

const char* SaveTypeName(SaveType type) {
    return kTypeNames[static_cast<int>(type)];
}

std::optional<SaveType> ParseSaveTypeName(std::string_view name) {
    for (int i = 0; i < SaveTypeCount; ++i)
        if (name == kTypeNames[i]) return static_cast<SaveType>(i);
    return std::nullopt;
}

// The readable form of a value. Texts come out unescaped, so EncodeValue handles them itself
// before anything goes into a file.
std::string FormatSaveValue(const SaveValue& value) {
    struct Formatter {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            char buffer[64];
            // Without a precision, to_chars writes the shortest text that reads back as the same
            // float, and ignores the locale: 0.1f becomes "0.1".
            auto [end, err] = std::to_chars(buffer, buffer + sizeof buffer, f);
            assert(err == std::errc());
            return std::string(buffer, end);
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::vector<std::int32_t>& v) const {
            std::string out;
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) out += ',';
                out += std::to_string(v[i]);
            }
            return out;
        }
    };
    return std::visit(Formatter{}, value);
}

// Strict inverse of FormatSaveValue: the whole text must match the type, otherwise nullopt.
// Numbers out of range are refused, not clamped.
std::optional<SaveValue> ParseSaveValue(SaveType type, std::string_view text) {
    switch (type) {
        case SaveType::Bool:
            if (text == "true") return SaveValue(true);
            if (text == "false") return SaveValue(false);
            return std::nullopt;
        case SaveType::Int:
            if (auto v = ParseInteger<std::int32_t>(text)) return SaveValue(*v);
            return std::nullopt;
        case SaveType::Long:
            if (auto v = ParseInteger<std::int64_t>(text)) return SaveValue(*v);
            return std::nullopt;
        case SaveType::Float: {
            float f = 0;
            auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), f);
            if (err != std::errc() || end != text.data() + text.size() || text.empty())
                return std::nullopt;
            return SaveValue(f);
        }
        case SaveType::Text:
            return SaveValue(std::string(text));
        case SaveType::Ints: {
            std::vector<std::int32_t> values;
            // An empty list is written as an empty text, so it must be recognised before the loop,
            // where an empty element is an error.
            if (Trim(text).empty()) return SaveValue(values);
            // Takes one element per round, with spaces around it allowed: "1, 2" gives {1, 2}.
            // "1," fails, because after the comma an empty element remains.
            while (true) {
                size_t comma = text.find(',');
                auto v = ParseInteger<std::int32_t>(Trim(text.substr(0, comma)));
                if (!v) return std::nullopt;
                values.push_back(*v);
                if (comma == std::string_view::npos) break;
                text.remove_prefix(comma + 1);
            }
            return SaveValue(std::move(values));
        }
    }
    return std::nullopt;
}

const char* SaveStatusName(SaveStatus status) {
    switch (status) {
        case SaveStatus::Ok:
            return "ok";
        case SaveStatus::Missing:
            return "missing";
        case SaveStatus::WrongType:
            return "wrong type";
        case SaveStatus::WrongCipher:
            return "wrong cipher flag";
        case SaveStatus::Undecipherable:
            return "undecipherable";
        case SaveStatus::BadValue:
            return "bad value";
        case SaveStatus::FileUnreadable:
            return "file unreadable";
        case SaveStatus::BadPath:
            return "bad path";
        case SaveStatus::WriteFailed:
            return "write failed";
    }
    return "?";
}

// Splits at the first '?', then reads the parameters in any order. On failure the result is
// nullopt, and *error, if given, quotes the path with the reason.
std::optional<SavePath> ParseSavePath(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SavePath> {
        if (error) *error = "bad save path \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    size_t question = text.find('?');
    if (question == std::string_view::npos) return fail("no \"?tag=\"");
    SavePath path;
    path.file = std::string(text.substr(0, question));
    if (!ValidFileName(path.file)) return fail("not a plain file name");
    std::string_view query = text.substr(question + 1);
    bool sawTag = false, sawEncrypt = false;
    while (!query.empty()) {
        size_t amp = query.find('&');
        // An ampersand at the very end leaves an empty query and ends the loop, but two in a row
        // give an empty parameter, which is refused for lacking "=".
        std::string_view param = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = param.find('=');
        if (eq == std::string_view::npos) return fail("parameter without \"=\"");
        std::string_view name = param.substr(0, eq), value = param.substr(eq + 1);
        // A second "tag" fails this test and falls through to the last branch, so a repeated
        // parameter is an error and never overrides the first.
        if (name == "tag" && !sawTag) {
            if (!ValidTag(value))
                return fail("tag must be 1 to 64 letters, digits, '_', '-' or '.'");
            path.tag = std::string(value);
            sawTag = true;
        } else if (name == "encrypt" && !sawEncrypt) {
            if (value != "true" && value != "false") return fail("encrypt must be true or false");
            path.encrypt = value == "true";
            sawEncrypt = true;
        } else {
            return fail("unknown or repeated parameter \"" + std::string(name) + "\"");
        }
    }
    if (!sawTag) return fail("no tag");
    return path;
}

// Writes the tag first and leaves out encrypt=false, so differently spelled paths to one entry
// give the same text. LogOnce relies on this for its ids.
std::string FormatSavePath(const SavePath& path) {
    return path.file + "?tag=" + path.tag + (path.encrypt ? "&encrypt=true" : "");
}

SaveStore::SaveStore(std::filesystem::path dir, OnUnreadable onUnreadable)
    : dataDir(std::move(dir)), onUnreadable(onUnreadable) {
    // Thread-safe and idempotent; fails only when the system has no random source.
    if (sodium_init() < 0) spdlog::critical("save store: libsodium cannot start");
}

SaveStore::~SaveStore() {
    if (!key.empty()) sodium_memzero(key.data(), key.size());
}

// Device, inode, size and modification time together identify one state of a file, so a replaced
// file is noticed even at the same size. If stat fails the stamp keeps its defaults, and a file
// that stays missing matches its cached stamp.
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

namespace {

// Parses a whole file; false with the reason when it is not one.
bool ParseFile(std::string_view bytes, std::map<std::string, std::string, std::less<>>& lines,
               std::string& why) {
    if (bytes.empty()) return why = "the file is empty", false;
    if (bytes.back() != '\n') return why = "the file is cut short (no final line break)", false;
    // Starts before the final line break to find the one ahead of the last line. In a file of
    // header, one entry and end line, body becomes the first two lines with their breaks, exactly
    // the bytes the checksum covers.
    size_t lastStart = bytes.rfind('\n', bytes.size() - 2);
    lastStart = lastStart == std::string_view::npos ? 0 : lastStart + 1;
    std::string_view last = bytes.substr(lastStart, bytes.size() - 1 - lastStart);
    std::string_view body = bytes.substr(0, lastStart);
    std::string_view rest = last;
    if (Field(rest) != "end") return why = "the file is cut short (no end line)", false;
    auto count = ParseInteger<std::size_t>(Field(rest));
    // After "end" and the count, whatever remains must be the 32 hex digits and nothing more.
    if (!count || rest.size() != kCheckBytes * 2) return why = "the end line is damaged", false;
    if (Checksum(body) != rest) return why = "the checksum does not match the contents", false;
    size_t lineEnd = body.find('\n');
    if (lineEnd == std::string_view::npos || body.substr(0, lineEnd) != kHeader)
        return why = "not a save file of this format", false;
    body.remove_prefix(lineEnd + 1);
    while (!body.empty()) {
        // body was cut just after a line break, so while it is not empty a further break exists
        // and the search cannot fail.
        lineEnd = body.find('\n');
        std::string_view line = body.substr(0, lineEnd);
        body.remove_prefix(lineEnd + 1);
        std::string_view tail = line;
        std::string tag(Field(tail));
        // emplace reports false for a tag already present, so a repeated tag makes the file
        // invalid instead of letting one line win.
        if (!ValidTag(tag) || !lines.emplace(tag, std::string(tail)).second)
            return why = "a damaged or repeated entry line", false;
    }
    if (lines.size() != *count) return why = "the entry count does not match", false;
    return true;
}

}  // namespace

// Gives the entries of a file, from the cache or from disk. out points into the cache and holds
// only until the next Open or Write of that file. A missing file is no error: it yields an entry
// list that is empty. When a damaged file has been moved aside, both an error and an empty file
// come back.
SaveError SaveStore::Open(const std::string& file, const CachedFile*& out) {
    out = nullptr;
    auto path = dataDir / file;
    if (!sweptTemporaries) {
        RemoveStaleTemporaries(path);
        sweptTemporaries = true;
    }
    // Taken before reading. Should the file change in between, the cached stamp is the older one
    // and the next Open reads it again.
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
        std::map<std::string, std::string, std::less<>> lines;
        std::string why;
        bool parsed = ParseFile(bytes, lines, why);
        for (auto& [tag, tail] : lines) {
            std::string_view rest = tail;
            Entry entry;
            entry.type = std::string(Field(rest));
            std::string_view form = Field(rest);
            entry.sealed = form == kSealed;
            entry.value = std::string(rest);
            // Only the form word is checked here. An unknown type name is kept as text, so it
            // survives a rewrite of the file and is reported only when that entry is read.
            if (entry.type.empty() || (form != kPlain && form != kSealed)) {
                parsed = false;
                why = "a damaged entry line for \"" + tag + "\"";
                break;
            }
            fresh.entries.emplace(tag, std::move(entry));
        }
        if (!parsed) {
            std::string message = path.string() + " cannot be read: " + why;
            // Under Refuse the damaged file stays where it is and out stays null, which also stops
            // Modify from writing over it.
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
            // Stamped after the move, normally as a missing file. The next Open then matches the
            // cache and returns Ok, so the damage is returned as an error once, while problems
            // keeps it for TakeFileProblems.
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

// Copies the key into out, which the caller must wipe. With create false a missing key is an
// error; with create true a new one is published and the next round reads it back.
SaveError SaveStore::Key(bool create, std::string& out) {
    if (!key.empty()) {
        out = key;
        return {};
    }
    auto path = KeyPath();
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string bytes, error;
        ReadResult read = ReadWholeFile(path, bytes, &error);
        if (read == ReadResult::Failed) return {SaveStatus::Undecipherable, error};
        if (read == ReadResult::Ok && bytes.size() == kKeyBytes) {
            struct stat st {};
            // Tests every group and other permission bit: a mode of 0640 gives 040 and is
            // tightened, 0600 gives 0 and is left alone.
            if (::stat(path.c_str(), &st) == 0 && (st.st_mode & 077) != 0) {
                spdlog::warn("save store: {} was readable by others; now owner-only",
                             path.string());
                ::chmod(path.c_str(), kFileMode);
            }
            key = bytes;
            sodium_memzero(bytes.data(), bytes.size());
            out = key;
            return {};
        }
        if (read == ReadResult::Ok) {
            // A damaged key opens nothing; keep it aside for support and start a new one.
            auto aside = MoveAside(path, "unreadable", &error);
            std::string message = path.string() + " is damaged (" + std::to_string(bytes.size()) +
                                  " bytes); enciphered entries sealed under it cannot be read";
            message += aside.empty() ? "" : "; it was moved to " + aside.string();
            spdlog::error("save store: {}", message);
            problems.push_back({SaveStatus::Undecipherable, message});
            if (aside.empty()) return {SaveStatus::Undecipherable, message};
        }
        if (!create)
            return {SaveStatus::Undecipherable, "the key file " + path.string() + " is missing"};
        if (!EnsureDataDir(dataDir, &error)) return {SaveStatus::WriteFailed, error};
        // The fresh key is not used directly. When two processes create one at the same moment,
        // both read the file that won and so seal under the same key.
        std::string fresh(kKeyBytes, '\0');
        randombytes_buf(fresh.data(), fresh.size());
        bool existed = false;
        bool published = PublishFileOnce(path, fresh, kFileMode, &existed, &error);
        sodium_memzero(fresh.data(), fresh.size());
        if (!published && !existed) return {SaveStatus::WriteFailed, error};
        // Either ours is in place or another process won the race: read what is there.
    }
    return {SaveStatus::Undecipherable, "the key file " + path.string() + " keeps changing"};
}

// Passes Key(true), so the first sealed save creates the key. On failure out is unchanged and the
// status is WriteFailed, whatever Key reported.
SaveError SaveStore::Seal(const SavePath& path, const SaveValue& value, std::string& out) {
    std::string secret;
    SaveError error = Key(true, secret);
    if (!error.Ok()) return {SaveStatus::WriteFailed, error.message};
    // The tag and type are sealed with the value, so a sealed value copied under another
    // tag does not open there.
    std::string plain = path.tag + " " + SaveTypeName(TypeOf(value)) + " " + EncodeValue(value);
    // Nonce, authentication code and ciphertext in one string: for "gold int 250" that is 24 + 16
    // + 12 = 52 bytes. The code and ciphertext are written right after the nonce.
    std::string box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // Drawn anew for each save, since a nonce must not be used twice under one key.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(secret.data()));
    sodium_memzero(plain.data(), plain.size());
    sodium_memzero(secret.data(), secret.size());
    out = ToBase64(box);
    return {};
}

// Checks the type name and the cipher flag before touching the key, so a wrongly addressed entry
// fails without needing one. out is set only when the value decodes completely.
SaveError SaveStore::ReadEntry(const SavePath& path, const Entry& entry, SaveValue& out) {
    std::string where = "\"" + path.tag + "\" in " + path.file;
    auto type = ParseSaveTypeName(entry.type);
    if (!type)
        return {SaveStatus::WrongType, where + " holds an unknown type \"" + entry.type + "\""};
    // The path must say how the entry is stored: one sealed with encrypt=true is not found plain
    // by leaving the parameter out.
    if (entry.sealed != path.encrypt)
        return {SaveStatus::WrongCipher,
                where + (entry.sealed ? " is enciphered but was read as plain"
                                      : " is plain but was read as enciphered")};
    std::string encoded = entry.value;
    if (entry.sealed) {
        std::string secret;
        SaveError error = Key(false, secret);
        if (!error.Ok())
            return {SaveStatus::Undecipherable, where + " cannot be deciphered: " + error.message};
        auto box = FromBase64(entry.value);
        size_t overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
        // At least 40 bytes are needed for nonce and code; with fewer, the subtraction for the
        // plain text's length would wrap around.
        if (!box || box->size() < overhead) {
            sodium_memzero(secret.data(), secret.size());
            return {SaveStatus::Undecipherable, where + " is not a sealed value"};
        }
        std::string plain(box->size() - overhead, '\0');
        const auto* nonce = reinterpret_cast<const unsigned char*>(box->data());
        int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                            nonce + crypto_secretbox_NONCEBYTES,
                                            box->size() - crypto_secretbox_NONCEBYTES, nonce,
                                            reinterpret_cast<const unsigned char*>(secret.data()));
        sodium_memzero(secret.data(), secret.size());
        // The opened text must begin with this entry's own tag and type. "gold int 250" stored
        // under the tag "gems" authenticates but fails here, since "gems int " is expected.
        std::string prefix = path.tag + " " + entry.type + " ";
        if (rc != 0 || plain.compare(0, prefix.size(), prefix) != 0) {
            sodium_memzero(plain.data(), plain.size());
            return {SaveStatus::Undecipherable, where + " does not decipher under the key"};
        }
        encoded = plain.substr(prefix.size());
        sodium_memzero(plain.data(), plain.size());
    }
    auto value = DecodeValue(*type, encoded);
    // The wipe comes after decoding and before the validity check, so a failed decode does not
    // leave the opened text behind.
    if (!encoded.empty()) sodium_memzero(encoded.data(), encoded.size());
    if (!value) return {SaveStatus::BadValue, where + " is not a valid " + entry.type};
    out = std::move(*value);
    return {};
}

// The id joins path and status, so an entry read again and again logs one line per kind of
// failure, and a new kind is still logged.
void SaveStore::LogOnce(const SavePath& path, const SaveError& error) {
    std::string id = FormatSavePath(path) + " " + SaveStatusName(error.status);
    if (std::find(logged.begin(), logged.end(), id) != logged.end()) return;
    logged.push_back(id);
    spdlog::error("save store: {}", error.message);
}

// Looks only for the tag, whatever the entry's type or cipher flag, so Load may still fail after
// true. Open's error is not passed on: an unreadable file answers false.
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

// A bad path or a missing entry is returned without logging; failures in reading an entry that
// exists are logged once.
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

// Demands the stored type exactly, with no conversion: an int asked for as a long is WrongType.
// The value is loaded into a local first, so a mismatch leaves out unchanged.
SaveError SaveStore::Load(std::string_view text, SaveType type, SaveValue& out) {
    SaveValue value;
    SaveError error = Load(text, value);
    if (!error.Ok()) return error;
    if (TypeOf(value) != type) {
        // Cannot fail here, because the Load above has already parsed the same text.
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

// Builds the whole file in memory and replaces the old one. Modify calls it with the file's lock
// held; without the lock, another process's changes could be lost.
SaveError SaveStore::Write(const std::string& file, Entries entries) {
    std::string bytes = std::string(kHeader) + "\n";
    for (const auto& [tag, entry] : entries)
        bytes += tag + " " + entry.type + " " + std::string(entry.sealed ? kSealed : kPlain) + " " +
                 entry.value + "\n";
    // The right side is evaluated before it is appended, so the checksum covers the header and the
    // entries but not the end line itself.
    bytes += "end " + std::to_string(entries.size()) + " " + Checksum(bytes) + "\n";
    auto path = dataDir / file;
    std::string error;
    if (!ReplaceFileAtomically(path, bytes, kFileMode, &error)) {
        spdlog::error("save store: {}", error);
        return {SaveStatus::WriteFailed, error};
    }
    // Caching what was just written spares the next Open a read. After a failed write the cache is
    // not touched and still describes the earlier contents.
    files[file] = CachedFile{StampOf(path), std::move(entries)};
    return {};
}

// One read-modify-write cycle under the file's lock. If change returns an error nothing is
// written. change must not call Save or Remove on the same file: a second flock through a new
// descriptor would wait for this one forever.
SaveError SaveStore::Modify(std::string_view text,
                            const std::function<SaveError(const SavePath&, Entries&)>& change) {
    std::string why;
    auto path = ParseSavePath(text, &why);
    if (!path) return {SaveStatus::BadPath, why};
    // The lock file lives in the data folder, so the folder must exist before the lock is taken.
    if (!EnsureDataDir(dataDir, &why)) return {SaveStatus::WriteFailed, why};
    FileLock lock(dataDir / (path->file + ".lock"), &why);
    if (!lock.Held()) return {SaveStatus::WriteFailed, why};
    const CachedFile* file = nullptr;
    // Opened only once the lock is held, so that changes another process has just finished are
    // seen and kept.
    SaveError error = Open(path->file, file);
    if (file == nullptr) return error;  // never overwrite a file that could not be read
    // Works on a copy, so a failed change or write leaves the cached entries as they were.
    Entries entries = file->entries;
    error = change(*path, entries);
    if (!error.Ok()) return error;
    return Write(path->file, std::move(entries));
}

// An existing entry under the tag is replaced whole, including its type and cipher flag. The type
// is taken from the value, not from the path.
SaveError SaveStore::Save(std::string_view text, const SaveValue& value) {
    return Modify(text, [&](const SavePath& path, Entries& entries) -> SaveError {
        Entry entry;
        entry.type = SaveTypeName(TypeOf(value));
        entry.sealed = path.encrypt;
        if (path.encrypt) {
            // A failed seal ends the cycle before Write, so the old entry stays in the file.
            SaveError error = Seal(path, value, entry.value);
            if (!error.Ok()) return error;
        } else {
            entry.value = EncodeValue(value);
        }
        entries[path.tag] = std::move(entry);
        return {};
    });
}

SaveError SaveStore::Remove(std::string_view text) {
    return Modify(text, [&](const SavePath& path, Entries& entries) -> SaveError {
        // Reporting Missing as an error also keeps Modify from rewriting a file that would not
        // change.
        if (entries.erase(path.tag) == 0)
            return {SaveStatus::Missing, "no entry " + FormatSavePath(path)};
        return {};
    });
}

// Lists tags, type names and cipher flags without deciphering anything, so no key is needed. When
// a damaged file was just moved aside, the list is empty and the error is still returned.
SaveError SaveStore::List(std::string_view name, std::vector<SaveEntryInfo>& out) {
    out.clear();
    if (!ValidFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    const CachedFile* file = nullptr;
    SaveError error = Open(std::string(name), file);
    if (file == nullptr) return error;
    for (const auto& [tag, entry] : file->entries) out.push_back({tag, entry.type, entry.sealed});
    return error;
}

// Runs Open for its verdict, with all its effects: a damaged file may be moved aside here. A
// missing file is Ok, and the values of single entries are not decoded.
SaveError SaveStore::CheckFile(std::string_view name) {
    if (!ValidFileName(name))
        return {SaveStatus::BadPath, "\"" + std::string(name) + "\" is not a plain file name"};
    const CachedFile* file = nullptr;
    return Open(std::string(name), file);
}

// Swapping empties the store's list, so each problem is handed over once.
std::vector<SaveError> SaveStore::TakeFileProblems() {
    std::vector<SaveError> out;
    out.swap(problems);
    return out;
}

}  // namespace platform
