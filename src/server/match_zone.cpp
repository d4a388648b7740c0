/*
 * Finds the settings of a room group by splitting '#'-separated zone strings, and reads the
 * comma-separated ratio list with the same two helpers.
 */
#include "server/match_zone.h"

#include <charconv>
#include <sstream>
#include <vector>

namespace server {

namespace {

std::vector<std::string> Fields(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, sep)) out.push_back(piece);
    return out;
}

// Text with no leading number, or one out of range, leaves 0; "12x" gives 12.
int64_t Number(const std::string& s) {
    int64_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

bool Read(const std::string& zoneString, const std::string& group, MatchZone& zone) {
    auto f = Fields(zoneString, '#');
    // Index 8 is the last one read, so nine fields are needed. std::getline yields no piece after
    // a final separator, so an empty ninth field counts as absent.
    if (f.size() < 9 || f[1] != group) return false;
    zone.known = true;
    zone.coinsRequired = Number(f[4]);
    zone.coinsBase = Number(f[5]);
    zone.isRatioZone = f[6] == "R" || f[6] == "X";
    zone.isOpen = f[6] != "X";
    zone.kind = f[6];
    zone.hasBeFirst = f[8] == "Y";
    return true;
}

}  // namespace

MatchZone ZoneOfGroup(const ServerConfig& config, const std::string& group) {
    MatchZone zone;
    zone.code = group;
    if (group == kChineseChessZoneCode) {
        Read(kChineseChessZone, group, zone);
        zone.variant = rules::Variant::ChineseChess;
        return zone;
    }
    for (const auto& z : config.zones)
        if (Read(z, group, zone)) break;
    return zone;
}

KindRatios ParseKindRatios(const std::string& betRatios) {
    KindRatios out{1, 1, 1, 1, 1, 1, 1};
    auto f = Fields(betRatios, ',');
    for (size_t i = 0; i < out.size() && i < f.size(); ++i) {
        // A ratio outside 1 to 1048575 keeps the default 1, as does a kind past the end of the
        // list.
        int64_t v = Number(f[i]);
        if (v > 0 && v < (1 << 20)) out[i] = static_cast<int32_t>(v);
    }
    return out;
}

}  // namespace server
