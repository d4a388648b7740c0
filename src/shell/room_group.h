#pragma once
// RoomGroup: one zone of online play and its zone string, the "#"-separated text the
// server sends at login, one per zone:
//
//   id # code # name (traditional Chinese) # name (simplified Chinese) # entry coins
//      # base stake # kind # adverts # bidding for the first move [# ignored ...]
//
// At least nine fields; a field cannot hold "#". Kinds: "O" casual (no records), "N" no
// ratios, "R" ratio zone, "X" ratio zone not open yet. Adverts "F" turns them off;
// bidding "Y" turns it on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct RoomGroup {
    int id = 0;
    std::string serverName;   // the zone's code ("NR1", "WR1", ...): its identity
    std::string displayName;  // in the player's language (NameIn)
    std::string nameTraditional, nameSimplified;  // the zone string's two names
    int coinsRequired = 0;
    int coinsBase = 0;
    std::string roomGroupType = "O";
    bool showAds = true;
    bool hasBeFirst = false;

    RoomGroup() = default;
    // Reads a zone string; the name is field 3 for simplified Chinese, else field 2
    // (Vietnamese names come from the table of GetVietnamenesName, see FromString).
    RoomGroup(std::string_view roomGroupStr, bool isSimpliedChinese);

    // The zone of a zone string, or nothing when it has fewer than nine fields or a
    // number field is not a decimal integer. language chooses the name: "vi" the
    // Vietnamese table, "English" the English table (field 2 for a code it lacks, as the
    // zone string carries no English name), "SimplifiedChinese" field 3, anything else
    // field 2.
    static std::optional<RoomGroup> FromString(std::string_view roomGroupStr,
                                               std::string_view language);
    // The shown name in a language, by the rule of FromString.
    std::string NameIn(std::string_view language) const;
    static std::string GetVietnamenesName(std::string_view code);
    static std::optional<std::string> GetEnglishName(std::string_view code);

    bool IsRatioZone() const { return roomGroupType == "R" || roomGroupType == "X"; }
    bool IsOpened() const { return roomGroupType != "X"; }
    bool NoNeedRecord() const { return roomGroupType == "O"; }
};

// The built-in zone of standard Chinese chess.
inline constexpr std::string_view kChineseChessZone = "50#CN1#初級場#初级场#10#10#N#T#N";

}  // namespace shell
