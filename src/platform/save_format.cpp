/*
 * Turns save values, save paths and whole save files into text and parses them back. A value goes
 * through EncodeSaveValue to become the one-line text of an entry, FormatSaveFile joins the
 * entries into a file, and ReadSaveFile followed by DecodeSaveValue goes the other way. Reading
 * first tries to verify the file as a whole and, if that fails, keeps the entries that can still
 * be accepted line by line. Sealed values pass through as opaque text, since no enciphering
 * happens here. The functions share only constants, and parse failures come back as an empty
 * optional, false or a filled reading.
 */
#include "platform/save_format.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <system_error>
#include <vector>

namespace platform {

namespace {

// File layout (one entry a line, '\n' ends every line):
//   hanvel-save 2
//   <tag> <type> plain <check> <value as text, escaped>
//   <tag> <type> sealed <check> <base64 of nonce + secret box of "<tag> <type> <value>">
//   end <entry count> <BLAKE2b-128 of every byte before this line, hex>
// The last line lets a reader tell a whole file from a truncated or damaged one; each
// entry's check (BLAKE2b-64 of its line without the check, hex) lets a damaged file
// cost only the entries that were hit. Files of the first format ("hanvel-save 1") have
// no entry checks and are read as well; every write is in the current format.
constexpr std::string_view kHeader = "hanvel-save 2";
constexpr std::string_view kHeaderV1 = "hanvel-save 1";
// Counted in raw bytes; the hex text in the file is twice as long, so 8 bytes make a 16-character
// field. Changing it makes existing version 2 entries fail ParseEntryLine.
constexpr size_t kEntryCheckBytes = 8;
constexpr std::string_view kPlain = "plain";
constexpr std::string_view kSealed = "sealed";
constexpr size_t kCheckBytes = 16;

// Indexed by the numeric value of SaveType, so the order here must follow the enumerators.
// ParseSaveTypeName searches the same table.
const char* const kTypeNames[SaveTypeCount] = {"bool", "int", "long", "float", "text", "ints"};

// Plain ASCII ranges, independent of the locale. Space, '/', '?', '&' and '=' are left out, so a
// tag or file name can stand in an entry line or a save path without escaping.
bool IsNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool ValidTag(std::string_view tag) {
    return !tag.empty() && tag.size() <= 64 && std::all_of(tag.begin(), tag.end(), IsNameChar);
}

template <class Int>
std::optional<Int> ParseInteger(std::string_view text) {
    Int value{};
    auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use, so the end position is compared too:
    // "12x" stops after "12" and is refused. Out-of-range numbers, leading spaces and a leading
    // '+' fail as well.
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
    // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative,
    // pass the c < 0x20 test and index hex out of range.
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
                // Two digits are written even for small values, as UnescapeText expects exactly
                // two. Byte 0x1b gives hex[1] and hex[11], so "\x1b".
                if (c < 0x20 || c == 0x7f) {
                    out += "\\x";
                    out += hex[c >> 4];
                    out += hex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Takes upper-case digits too, although EscapeText writes lower-case ones. The result is 0 to 15,
// or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes EscapeText. An unknown escape or one cut short fails the whole text instead of being
// copied through, so a damaged value is not taken for a good one.
std::optional<std::string> UnescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        // Steps onto the character after the backslash; a text that ends in a lone backslash has
        // none.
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
                // Here i is at the 'x' and both digits must lie inside the text. In "\x1b" (4
                // characters) i is 1 and i + 2 is 3, which fits; "\x1" has size 3 and is refused.
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
                // Leaves i on the second digit; the loop's own ++i then moves past it.
                i += 2;
                break;
            }
            default:
                return std::nullopt;
        }
    }
    return out;
}

// Splits off the text up to the first space.
std::string_view Field(std::string_view& rest) {
    // Exactly one space is consumed, so two in a row yield an empty field. Without a space the
    // field is all that was left and rest becomes empty. Callers take the value from rest after
    // the last call, which lets it contain spaces.
    size_t space = rest.find(' ');
    std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

}  // namespace

// The index is not checked: type must be one of the SaveTypeCount enumerators.
const char* SaveTypeName(SaveType type) {
    return kTypeNames[static_cast<int>(type)];
}

std::optional<SaveType> ParseSaveTypeName(std::string_view name) {
    for (int i = 0; i < SaveTypeCount; ++i)
        if (name == kTypeNames[i]) return static_cast<SaveType>(i);
    return std::nullopt;
}

// Texts come back unescaped here, so a line break stays a line break. For an entry line use
// EncodeSaveValue.
std::string FormatSaveValue(const SaveValue& value) {
    struct Formatter {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            char buffer[64];
            // Without a format or precision, to_chars writes the shortest text that from_chars
            // reads back as the same float, whatever the locale.
            auto [end, err] = std::to_chars(buffer, buffer + sizeof buffer, f);
            assert(err == std::errc());
            return std::string(buffer, end);
        }
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(const std::vector<std::int32_t>& v) const {
            std::string out;
            // Commas go between elements only: {1, 2, 3} gives "1,2,3" and an empty list gives an
            // empty text, which ParseSaveValue accepts as an empty list.
            for (size_t i = 0; i < v.size(); ++i) {
                if (i) out += ',';
                out += std::to_string(v[i]);
            }
            return out;
        }
    };
    return std::visit(Formatter{}, value);
}

// GCC 12 at -O1 with the sanitizers takes the vector inside a SaveValue moved into an
// optional for maybe uninitialized (it is not: only the active alternative is read).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
std::optional<SaveValue> ParseSaveValue(SaveType type, std::string_view text) {
    // The text must match the type completely. 2147483648 is refused as Int, being one above the
    // 32-bit maximum, but parses as Long.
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
            // Tested before the loop, because there an empty piece is an error.
            if (Trim(text).empty()) return SaveValue(values);
            while (true) {
                size_t comma = text.find(',');
                // With no comma left, substr(0, npos) takes the remainder as the last piece. "1,
                // 2" gives 1 and then 2 after trimming, while "1," fails: after the 1 an empty
                // piece is left to parse.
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

#pragma GCC diagnostic pop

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
    // Reached only by a value that none of the cases names. Leaving out a default lets compilers
    // warn when an enumerator has no case.
    return "?";
}

// Only texts can contain line breaks or backslashes; the other types format to characters that are
// fine on an entry line.
std::string EncodeSaveValue(const SaveValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return EscapeText(*text);
    return FormatSaveValue(value);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"  // as for ParseSaveValue
// The inverse of EncodeSaveValue. Text is unescaped here because ParseSaveValue would take the
// escapes literally.
std::optional<SaveValue> DecodeSaveValue(SaveType type, std::string_view text) {
    if (type != SaveType::Text) return ParseSaveValue(type, text);
    auto unescaped = UnescapeText(text);
    if (!unescaped) return std::nullopt;
    return SaveValue(std::move(*unescaped));
}
#pragma GCC diagnostic pop

// Accepts 1 to 128 name characters. As '/' and '\' are not among them and a leading '.' is
// refused, a name cannot lead into another directory. The key file name, names ending in ".lock"
// and names containing ".tmp." are kept out of use for save files: "a.tmp.1" is refused, "a.tmp"
// is not.
bool IsSaveFileName(std::string_view name) {
    auto endsWith = [&](std::string_view s) {
        // The size is compared first because the subtraction would wrap around for a name shorter
        // than s.
        return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    };
    return !name.empty() && name.size() <= 128 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), IsNameChar) && name != "save.key" &&
           !endsWith(".lock") && name.find(".tmp.") == std::string_view::npos;
}

const char* SaveProblemKindName(SaveProblemKind kind) {
    switch (kind) {
        case SaveProblemKind::MovedAside:
            return "moved aside";
        case SaveProblemKind::EntriesDropped:
            return "entries dropped";
        case SaveProblemKind::CannotOpen:
            return "cannot open";
        case SaveProblemKind::KeyDamaged:
            return "key damaged";
    }
    return "?";
}

// Accepts a file name, '?' and the parameters tag (required) and encrypt (optional) in either
// order, as in "player.sav?tag=hp&encrypt=true". Nothing is percent-decoded. error may be null and
// is written only on failure.
std::optional<SavePath> ParseSavePath(std::string_view text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<SavePath> {
        if (error) *error = "bad save path \"" + std::string(text) + "\": " + why;
        return std::nullopt;
    };
    size_t question = text.find('?');
    if (question == std::string_view::npos) return fail("no \"?tag=\"");
    SavePath path;
    path.file = std::string(text.substr(0, question));
    if (!IsSaveFileName(path.file)) return fail("not a plain file name");
    std::string_view query = text.substr(question + 1);
    bool sawTag = false, sawEncrypt = false;
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view param = query.substr(0, amp);
        // One trailing '&' leaves an empty query and ends the loop, so "f?tag=a&" is accepted.
        // "f?tag=a&&encrypt=true" fails, since the empty parameter between the two has no "=".
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = param.find('=');
        if (eq == std::string_view::npos) return fail("parameter without \"=\"");
        std::string_view name = param.substr(0, eq), value = param.substr(eq + 1);
        // The saw flags are part of the conditions so that a second tag or encrypt falls through
        // to the last branch and is reported as repeated.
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

// Writes the fields as they are, without validating them, and leaves encrypt out when it is false.
std::string FormatSavePath(const SavePath& path) {
    return path.file + "?tag=" + path.tag + (path.encrypt ? "&encrypt=true" : "");
}

std::string SaveFileChecksum(std::string_view bytes) {
    unsigned char hash[kCheckBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    std::string out(sizeof hash * 2, '0');
    // sodium_bin2hex also writes a terminating zero and requires room for it. The extra 1 is the
    // string's own terminator, which is only overwritten with zero again.
    sodium_bin2hex(out.data(), out.size() + 1, hash, sizeof hash);
    return out;
}

namespace {

std::string HexOf(const unsigned char* bytes, size_t n) {
    std::string out(n * 2, '0');
    sodium_bin2hex(out.data(), out.size() + 1, bytes, n);
    return out;
}

// The check of one entry line: BLAKE2b-64 of the line without its check field.
std::string EntryCheck(std::string_view tag, std::string_view type, std::string_view form,
                       std::string_view value) {
    // The line is rebuilt with single spaces, for example "hp int plain 100". Since the form is
    // hashed too, an entry whose "plain" turned into "sealed" no longer matches its check.
    std::string line;
    line.reserve(tag.size() + type.size() + form.size() + value.size() + 3);
    line.append(tag).append(" ").append(type).append(" ").append(form).append(" ").append(value);
    unsigned char hash[kEntryCheckBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(line.data()),
                       line.size(), nullptr, 0);
    return HexOf(hash, sizeof hash);
}

// A view into the bytes given to SplitLines, which must outlive it. ReadWhole also relies on this
// to work out the offset of the last line.
struct Line {
    std::string_view text;
    bool terminated = false;  // ends in '\n'
};

// A final '\n' does not produce an extra empty line: "a\n" gives one terminated line, "a\nb" gives
// two with the second unterminated. Empty input gives none.
std::vector<Line> SplitLines(std::string_view bytes) {
    std::vector<Line> lines;
    while (!bytes.empty()) {
        size_t end = bytes.find('\n');
        if (end == std::string_view::npos) {
            lines.push_back({bytes, false});
            break;
        }
        lines.push_back({bytes.substr(0, end), true});
        bytes.remove_prefix(end + 1);
    }
    return lines;
}

// Tests the shape only: "end", a number and exactly 32 more characters. Comparing the checksum is
// left to ReadWhole. An entry with the tag "end" is not mistaken for it, because its second field
// is a type name such as "int" and not a number.
bool IsEndLine(std::string_view line, size_t* count = nullptr, std::string_view* check = nullptr) {
    std::string_view rest = line;
    if (Field(rest) != "end") return false;
    auto n = ParseInteger<std::size_t>(Field(rest));
    if (!n || rest.size() != kCheckBytes * 2) return false;
    if (count) *count = *n;
    if (check) *check = rest;
    return true;
}

// One entry line of a file of the given version (1: no check field; 2: a check field
// before the value). False when the line is not one or (version 2) its check fails.
bool ParseEntryLine(std::string_view line, int version, std::string& tag, SaveFileEntry& entry) {
    // The Field calls must follow the order of the columns. On failure tag and entry may be partly
    // filled, so callers pass fresh ones. The type only has to be non-empty; it is not looked up
    // among the known names.
    std::string_view rest = line;
    tag = std::string(Field(rest));
    entry.type = std::string(Field(rest));
    std::string_view form = Field(rest);
    if (!ValidTag(tag) || entry.type.empty() || (form != kPlain && form != kSealed)) return false;
    entry.sealed = form == kSealed;
    if (version == 2) {
        std::string_view check = Field(rest);
        if (check.size() != kEntryCheckBytes * 2 ||
            EntryCheck(tag, entry.type, form, rest) != check)
            return false;
    }
    entry.value = std::string(rest);
    return true;
}

// Compares the whole line, so a trailing space or '\r' already gives 0, meaning unknown.
int VersionOf(std::string_view header) {
    if (header == kHeaderV1) return 1;
    if (header == kHeader) return 2;
    return 0;
}

// Reads a file that verifies as a whole; false with the first fault in why.
bool ReadWhole(const std::vector<Line>& lines, std::string_view bytes, SaveFileEntries& out,
               std::string& why) {
    // The comma operator sets why and then returns false; later returns do the same. Entries added
    // before a fault stay in out, and the caller has to clear them.
    if (lines.empty()) return why = "the file is empty", false;
    size_t count = 0;
    std::string_view check;
    if (!IsEndLine(lines.back().text, &count, &check)) {
        why = lines.back().terminated ? "the file is cut short (no end line)"
                                      : "the file is cut short (no final line break)";
        return false;
    }
    // The end line's check covers every byte before it; a lost final line break is
    // no damage.
    std::string_view body = bytes.substr(0, lines.back().text.data() - bytes.data());
    // The body includes the '\n' in front of the end line, just as FormatSaveFile hashes it.
    // Checking it before the header means a damaged header is reported as a checksum mismatch, and
    // only an intact file of another kind as a wrong format.
    if (SaveFileChecksum(body) != check)
        return why = "the checksum does not match the contents", false;
    int version = VersionOf(lines.front().text);
    if (version == 0 || lines.size() < 2) return why = "not a save file of this format", false;
    // Skips the header at index 0 and the end line at the last index.
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string tag;
        SaveFileEntry entry;
        if (!ParseEntryLine(lines[i].text, version, tag, entry))
            return why = "a damaged entry line (line " + std::to_string(i + 1) + ")", false;
        // emplace does not overwrite, so a tag that is already present shows up as a false second.
        if (!out.emplace(tag, std::move(entry)).second)
            return why = "a repeated entry line for \"" + tag + "\"", false;
    }
    if (out.size() != count) return why = "the entry count does not match", false;
    return true;
}

}  // namespace

SaveFileReading ReadSaveFile(std::string_view bytes) {
    SaveFileReading reading;
    std::vector<Line> lines = SplitLines(bytes);
    // A failed attempt may have stored some entries already. They are cleared before the salvage,
    // which would otherwise find them as duplicates and list good lines as dropped.
    if (ReadWhole(lines, bytes, reading.entries, reading.why)) {
        reading.whole = true;
        return reading;
    }
    // Salvage: every entry line that verifies on its own. Lines of the current format
    // carry their own check; lines of a file of the first format have none, so only
    // whole lines of a file whose header names that format are kept (a sealed value
    // still proves itself when it is opened).
    reading.entries.clear();
    int version = lines.empty() ? 0 : VersionOf(lines.front().text);
    // Without a known header the first line is tried as an entry as well, since the header may be
    // what was lost. A damaged header fails that test and is listed among the dropped.
    for (size_t i = version == 0 ? 0 : 1; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // Blank lines and end lines hold no entry, so they are passed over without being listed as
        // dropped.
        if (line.text.empty() || IsEndLine(line.text)) continue;
        std::string tag;
        SaveFileEntry entry;
        // A first-format line must be terminated because a cut value can still look valid: "hp int
        // plain 100" cut to "hp int plain 10" would parse. Other lines need no such test, as their
        // check covers the value.
        bool ok = (version == 1 && line.terminated && ParseEntryLine(line.text, 1, tag, entry)) ||
                  (version != 1 && ParseEntryLine(line.text, 2, tag, entry));
        // When a tag occurs twice, the first good line wins and the later one is reported as
        // dropped.
        if (ok && reading.entries.emplace(tag, std::move(entry)).second) continue;
        std::string_view first = line.text.substr(0, line.text.find(' '));
        std::string name = "line " + std::to_string(i + 1);
        // A dropped line is named by its first word in quotes if that could be a tag, otherwise by
        // its number counted from 1.
        if (ValidTag(first)) name.assign(1, '"').append(first).append(1, '"');
        reading.dropped.push_back(std::move(name));
    }
    return reading;
}

// Values are written as given, so they must already be encoded: a raw '\n' would split the entry
// into two lines. No entries still make a complete file of a header and an "end 0" line.
std::string FormatSaveFile(const SaveFileEntries& entries) {
    std::string bytes = std::string(kHeader) + "\n";
    for (const auto& [tag, entry] : entries) {
        std::string_view form = entry.sealed ? kSealed : kPlain;
        bytes += tag + " " + entry.type + " " + std::string(form) + " " +
                 EntryCheck(tag, entry.type, form, entry.value) + " " + entry.value + "\n";
    }
    // The right-hand side is evaluated before anything is appended, so the checksum covers the
    // header and the entries but not the end line itself.
    bytes += "end " + std::to_string(entries.size()) + " " + SaveFileChecksum(bytes) + "\n";
    return bytes;
}

}  // namespace platform
