/*
 * Keeps the zones a match can be played in and the bet ratio of each chess type, both parsed from
 * text. UpdateAvailableZones rebuilds the zone lists, and RenameZones changes only their display
 * names for another language. SetChessTypeRatios stores either seven parsed numbers or seven ones,
 * from which GetBetRatio takes its two factors.
 */
#include "shell/game_util_match.h"

#include <spdlog/spdlog.h>

#include <charconv>

#include "platform/localization.h"

namespace shell {

void MatchSetup::UpdateAvailableZones(const std::vector<std::string>* zonesStrArr) {
    if (!zonesStrArr || zonesStrArr->empty()) {
        // No list at all resets the optional, whereas a list with only unreadable entries ends as
        // a present but empty vector.
        availableRoomGroupsHanvel.reset();
        return;
    }
    const std::string& language = platform::Localization::Shared().CurrentLanguage();
    std::vector<RoomGroup> zones;
    for (const std::string& text : *zonesStrArr) {
        std::optional<RoomGroup> zone = RoomGroup::FromString(text, language);
        if (!zone) {
            spdlog::warn("zone list: unreadable zone \"{}\" dropped", text);
            continue;
        }
        // The first zone with a given serverName wins, and the order of the input is kept.
        if (!IsRoomGroupExist(&zones, &*zone)) zones.push_back(std::move(*zone));
    }
    availableRoomGroupsHanvel = std::move(zones);
    availableRoomGroupsChineseChess =
        std::vector<RoomGroup>{RoomGroup::FromString(kChineseChessZone, language).value()};
}

void MatchSetup::RenameZones(std::string_view language) {
    for (auto* list : {&availableRoomGroupsHanvel, &availableRoomGroupsChineseChess})
        if (*list)
            for (RoomGroup& zone : **list) zone.displayName = zone.NameIn(language);
    if (currentRoomGroup) currentRoomGroup->displayName = currentRoomGroup->NameIn(language);
}

bool MatchSetup::IsRoomGroupExist(const std::vector<RoomGroup>* list, const RoomGroup* zone) {
    if (!zone || !list) return false;
    for (const RoomGroup& g : *list)
        if (g.serverName == zone->serverName) return true;
    return false;
}

void MatchSetup::SetChessTypeRatios(std::string_view ratioStr) {
    // The ones go in first, so every early return below leaves a complete table.
    chessTypeRatios = std::vector<std::int32_t>(7, 1);
    if (ratioStr.empty()) return;
    std::vector<std::string_view> pieces;
    while (true) {
        std::size_t comma = ratioStr.find(',');
        pieces.push_back(ratioStr.substr(0, comma));
        if (comma == std::string_view::npos) break;
        ratioStr.remove_prefix(comma + 1);
    }
    // Fewer than seven pieces change nothing, and pieces after the seventh are ignored.
    if (pieces.size() <= 6) return;
    // Parsing into a separate vector keeps a bad piece from leaving the table half updated.
    std::vector<std::int32_t> ratios(7);
    for (int i = 0; i < 7; ++i) {
        std::string_view p = pieces[static_cast<std::size_t>(i)];
        auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), ratios[i]);
        if (p.empty() || ec != std::errc() || ptr != p.data() + p.size()) {
            spdlog::warn("bet ratios: \"{}\" is not a decimal integer; every ratio stays 1", p);
            return;
        }
    }
    chessTypeRatios = std::move(ratios);
}

int MatchSetup::GetChessTypeRatio(int chessType) const {
    // Types count from 1, so type 3 reads index 2. Anything out of range gives 1, which leaves the
    // product in GetBetRatio unchanged.
    if (!chessTypeRatios || chessTypeRatios->size() != 7 || chessType < 1 || chessType > 7)
        return 1;
    return (*chessTypeRatios)[static_cast<std::size_t>(chessType - 1)];
}

int MatchSetup::GetBetRatio(int chessType1, int chessType2) const {
    // Ratios of 2 and 3 give 6.
    return GetChessTypeRatio(chessType1) * GetChessTypeRatio(chessType2);
}

}  // namespace shell
