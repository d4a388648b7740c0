/*
 * Parses a zone string into a RoomGroup and picks the name to show. FromString splits the text,
 * refuses it if a field is lacking or a number is malformed, and only then fills the record.
 * NameIn chooses between the built-in name tables, keyed by the zone's code, and the two names the
 * string carried.
 */
#include "shell/room_group.h"

#include <charconv>

namespace shell {

namespace {

// The views point into the caller's text and live no longer than it. Empty fields are kept: "a##b"
// gives "a", "" and "b", and empty text gives one empty field.
std::vector<std::string_view> SplitFields(std::string_view s) {
    std::vector<std::string_view> fields;
    while (true) {
        std::size_t hash = s.find('#');
        fields.push_back(s.substr(0, hash));
        if (hash == std::string_view::npos) break;
        s.remove_prefix(hash + 1);
    }
    return fields;
}

// The whole text must be one number that fits an int: "10" and "-5" pass, while "", "+5", " 5" and
// "5x" give nothing.
std::optional<int> ParseDecimal(std::string_view text) {
    int value = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<RoomGroup> RoomGroup::FromString(std::string_view roomGroupStr,
                                               std::string_view language) {
    std::vector<std::string_view> f = SplitFields(roomGroupStr);
    if (f.size() < 9) return std::nullopt;
    auto id = ParseDecimal(f[0]);
    auto required = ParseDecimal(f[4]);
    auto base = ParseDecimal(f[5]);
    if (!id || !required || !base) return std::nullopt;
    RoomGroup g;
    g.id = *id;
    g.serverName = std::string(f[1]);
    g.nameTraditional = std::string(f[2]);
    g.nameSimplified = std::string(f[3]);
    // Must follow the code and both names, which NameIn reads.
    g.displayName = g.NameIn(language);
    g.coinsRequired = *required;
    g.coinsBase = *base;
    g.roomGroupType = std::string(f[6]);
    // Unexpected text keeps the defaults: adverts stay on unless the field is exactly "F", and
    // bidding stays off unless it is exactly "Y".
    g.showAds = f[7] != "F";
    g.hasBeFirst = f[8] == "Y";
    return g;
}

RoomGroup::RoomGroup(std::string_view roomGroupStr, bool isSimpliedChinese) {
    // A refused string leaves the member defaults, such as id 0 and empty names.
    if (auto g = FromString(roomGroupStr, isSimpliedChinese ? "SimplifiedChinese" : "")) *this = *g;
}

std::string RoomGroup::NameIn(std::string_view language) const {
    if (language == "vi") return GetVietnamenesName(serverName);
    if (language == "English")
        if (std::optional<std::string> english = GetEnglishName(serverName)) return *english;
    return language == "SimplifiedChinese" ? nameSimplified : nameTraditional;
}

std::string RoomGroup::GetVietnamenesName(std::string_view code) {
    if (code == "NR1" || code == "CN1") return "Tiểu học";
    if (code == "WR1") return "Trung cấp";
    if (code == "WR2") return "Nâng cao";
    if (code == "WR3") return "nhà vua";
    return "n/a";
}

std::optional<std::string> RoomGroup::GetEnglishName(std::string_view code) {
    if (code == "NR1" || code == "CN1") return "Beginner";
    if (code == "WR1") return "Intermediate";
    if (code == "WR2") return "Advanced";
    if (code == "WR3") return "Champion";
    return std::nullopt;
}

}  // namespace shell
