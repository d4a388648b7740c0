#include "platform/save_format.h"

#include <sodium.h>

#include <algorithm>
#include <cassert>
#include <charconv>
#include <system_error>

namespace platform {

namespace {

// File layout (one entry a line, '\n' ends every line):
//   hanvel-save 1
//   <tag> <type> plain <value as text, escaped>
//   <tag> <type> sealed <base64 of nonce + secret box of "<tag> <type> <value>">
//   end <entry count> <BLAKE2b-128 of every byte before this line, hex>
// The last line lets a reader tell a whole file from a truncated or damaged one.
constexpr std::string_view kHeader = "hanvel-save 1";
constexpr std::string_view kPlain = "plain";
constexpr std::string_view kSealed = "sealed";
constexpr size_t kCheckBytes = 16;

const char* const kTypeNames[SaveTypeCount] = {"bool", "int", "long", "float", "text", "ints"};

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
                if (i + 2 >= text.size()) return std::nullopt;
                int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
                if (hi < 0 || lo < 0) return std::nullopt;
                out += static_cast<char>(hi * 16 + lo);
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
    size_t space = rest.find(' ');
    std::string_view field = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return field;
}

}  // namespace

const char* SaveTypeName(SaveType type) {
    return kTypeNames[static_cast<int>(type)];
}

std::optional<SaveType> ParseSaveTypeName(std::string_view name) {
    for (int i = 0; i < SaveTypeCount; ++i)
        if (name == kTypeNames[i]) return static_cast<SaveType>(i);
    return std::nullopt;
}

std::string FormatSaveValue(const SaveValue& value) {
    struct Formatter {
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(std::int32_t i) const { return std::to_string(i); }
        std::string operator()(std::int64_t i) const { return std::to_string(i); }
        std::string operator()(float f) const {
            char buffer[64];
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
            if (Trim(text).empty()) return SaveValue(values);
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

std::string EncodeSaveValue(const SaveValue& value) {
    if (auto* text = std::get_if<std::string>(&value)) return EscapeText(*text);
    return FormatSaveValue(value);
}

std::optional<SaveValue> DecodeSaveValue(SaveType type, std::string_view text) {
    if (type != SaveType::Text) return ParseSaveValue(type, text);
    auto unescaped = UnescapeText(text);
    if (!unescaped) return std::nullopt;
    return SaveValue(std::move(*unescaped));
}

bool IsSaveFileName(std::string_view name) {
    auto endsWith = [&](std::string_view s) {
        return name.size() >= s.size() && name.substr(name.size() - s.size()) == s;
    };
    return !name.empty() && name.size() <= 128 && name[0] != '.' &&
           std::all_of(name.begin(), name.end(), IsNameChar) && name != "save.key" &&
           !endsWith(".lock") && name.find(".tmp.") == std::string_view::npos;
}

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
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        size_t eq = param.find('=');
        if (eq == std::string_view::npos) return fail("parameter without \"=\"");
        std::string_view name = param.substr(0, eq), value = param.substr(eq + 1);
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

std::string FormatSavePath(const SavePath& path) {
    return path.file + "?tag=" + path.tag + (path.encrypt ? "&encrypt=true" : "");
}

std::string SaveFileChecksum(std::string_view bytes) {
    unsigned char hash[kCheckBytes];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    std::string out(sizeof hash * 2, '0');
    sodium_bin2hex(out.data(), out.size() + 1, hash, sizeof hash);
    return out;
}

bool ParseSaveFile(std::string_view bytes, SaveFileEntries& out, std::string& why) {
    out.clear();
    if (bytes.empty()) return why = "the file is empty", false;
    if (bytes.back() != '\n') return why = "the file is cut short (no final line break)", false;
    size_t lastStart = bytes.rfind('\n', bytes.size() - 2);
    lastStart = lastStart == std::string_view::npos ? 0 : lastStart + 1;
    std::string_view last = bytes.substr(lastStart, bytes.size() - 1 - lastStart);
    std::string_view body = bytes.substr(0, lastStart);
    std::string_view rest = last;
    if (Field(rest) != "end") return why = "the file is cut short (no end line)", false;
    auto count = ParseInteger<std::size_t>(Field(rest));
    if (!count || rest.size() != kCheckBytes * 2) return why = "the end line is damaged", false;
    if (SaveFileChecksum(body) != rest)
        return why = "the checksum does not match the contents", false;
    size_t lineEnd = body.find('\n');
    if (lineEnd == std::string_view::npos || body.substr(0, lineEnd) != kHeader)
        return why = "not a save file of this format", false;
    body.remove_prefix(lineEnd + 1);
    std::map<std::string, std::string, std::less<>> lines;
    while (!body.empty()) {
        lineEnd = body.find('\n');
        std::string_view line = body.substr(0, lineEnd);
        body.remove_prefix(lineEnd + 1);
        std::string_view tail = line;
        std::string tag(Field(tail));
        if (!ValidTag(tag) || !lines.emplace(tag, std::string(tail)).second)
            return why = "a damaged or repeated entry line", false;
    }
    if (lines.size() != *count) return why = "the entry count does not match", false;
    for (auto& [tag, tail] : lines) {
        std::string_view tailRest = tail;
        SaveFileEntry entry;
        entry.type = std::string(Field(tailRest));
        std::string_view form = Field(tailRest);
        entry.sealed = form == kSealed;
        entry.value = std::string(tailRest);
        if (entry.type.empty() || (form != kPlain && form != kSealed)) {
            out.clear();
            return why = "a damaged entry line for \"" + tag + "\"", false;
        }
        out.emplace(tag, std::move(entry));
    }
    return true;
}

std::string FormatSaveFile(const SaveFileEntries& entries) {
    std::string bytes = std::string(kHeader) + "\n";
    for (const auto& [tag, entry] : entries)
        bytes += tag + " " + entry.type + " " + std::string(entry.sealed ? kSealed : kPlain) + " " +
                 entry.value + "\n";
    bytes += "end " + std::to_string(entries.size()) + " " + SaveFileChecksum(bytes) + "\n";
    return bytes;
}

}  // namespace platform
