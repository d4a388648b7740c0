#pragma once
// What a match room's zone decides: the variant, the bidding for the first move, bet
// ratios and the entry coins. The server reads it from the room's group (the zone code
// the lobby creates and searches rooms in), never from anything a client sends.

#include <array>
#include <cstdint>
#include <string>

#include "rules/types.h"
#include "server/config.h"

namespace server {

// The built-in zone of standard Chinese chess; every configured zone plays the
// hidden-piece variant.
constexpr const char* kChineseChessZone = "50#CN1#初級場#初级场#10#10#N#T#N";
constexpr const char* kChineseChessZoneCode = "CN1";

struct MatchZone {
    std::string code;    // the room's group
    bool known = false;  // a configured zone or the built-in one
    rules::Variant variant = rules::Variant::Hanvel;
    bool hasBeFirst = false;   // matches begin with the bidding for the first move
    bool isRatioZone = false;  // kind "R" or "X": the first two moves set the bet ratio
    bool isOpen = true;        // kind other than "X"
    std::string kind;          // "O" casual (no records), "N", "R" or "X"; empty when unknown
    int64_t coinsRequired = 0;
    int64_t coinsBase = 0;
};

// The zone of a room group: the built-in "CN1", a configured zone, or (any other group,
// such as friends' "FD") an unknown zone that plays the hidden-piece variant without
// bidding, ratios or entry coins.
MatchZone ZoneOfGroup(const ServerConfig& config, const std::string& group);

// The bet ratio of each piece kind, Soldier to King, from the setting betRatios (checked
// at start to hold seven positive integers).
using KindRatios = std::array<int32_t, 7>;
KindRatios ParseKindRatios(const std::string& betRatios);
inline int32_t RatioOf(const KindRatios& ratios, rules::ChessType kind) {
    int k = static_cast<int>(kind);
    return k >= 1 && k <= 7 ? ratios[static_cast<size_t>(k - 1)] : 1;
}

}  // namespace server
