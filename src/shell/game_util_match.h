#pragma once
// GameUtil's match set-up part: how the current or next match is arranged (online or
// local, the game type, the variant, the zone, the bet ratio, a play-again), the zone lists
// and the piece-kind ratios of the login reply.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net_client.h"
#include "shell/room_group.h"
#include "wire/object.h"

namespace shell {

enum class GameType : int {
    QuickPlay = 0,
    FriendInvitor = 1,
    FriendInvitee = 2,
    ReplayInvitor = 4,
    ReplayInvitee = 5,
};

class MatchSetup {
public:
    static constexpr std::string_view ROOM_GROUP_DONT_RECORD = "O";
    static constexpr std::string_view ROOM_GROUP_NO_RATIO = "N";
    static constexpr std::string_view ROOM_GROUP_RATIO = "R";
    static constexpr std::string_view ROOM_GROUP_NOT_OPEN = "X";
    static constexpr std::string_view ROOM_GROUP_CHINESE_CHESS = "C";

    bool isOnline = true;
    GameType gameType = GameType::QuickPlay;
    bool isChineseChess = false;  // true: standard Chinese chess; false: the hidden-piece game
    // A local match against the computer: its side (0 red, 1 black, 2 both) and level (1-8).
    bool vsComputer = false;
    int computerSide = 1;
    int computerLevel = 4;
    bool computerOnMainThread = false;  // headless: the search runs at the move, on a node budget
    bool computerFromCommandLine = false;       // --opponent given: the saved choice is not read
    std::optional<RoomGroup> currentRoomGroup;  // none for matches between friends
    // Zones of the hidden-piece game from the login reply; absent until one carries them.
    std::optional<std::vector<RoomGroup>> availableRoomGroupsHanvel;
    std::optional<std::vector<RoomGroup>> availableRoomGroupsChineseChess;  // the built-in zone
    std::optional<std::vector<std::int32_t>> chessTypeRatios;
    std::int32_t betRatio = 1;
    bool isFirstPlayer = false;
    int replayOpponentID = -1;
    bool isPlayAgainInvitor = true;
    int playedOnlineGameTimes = 0;
    bool needDisplayInterstitial = false;
    // The match room the lobby joined (-1: none) and the server's "ig" for the match scene.
    int kordoRoomId = -1;
    std::optional<wire::Object> initGameData;
    // A match between friends: the friend found by the search, whom the inviter's lobby
    // invites, and the invitation the invitee accepted, whose room its lobby joins.
    std::optional<platform::NetUser> friendUser;
    std::optional<platform::NetInvitation> invitation;

    bool NotPlayWithFriend() const {
        return gameType != GameType::FriendInvitor && gameType != GameType::FriendInvitee;
    }
    bool CheckNeedCacheInterstitial() {
        needDisplayInterstitial = true;
        return true;
    }

    // The zone list of the login reply ("zl"): an absent or empty list makes the
    // hidden-piece list absent; otherwise it is rebuilt in order, the first zone of a code
    // winning, unreadable zone strings dropped, and the Chinese-chess list is the built-in
    // zone alone.
    void UpdateAvailableZones(const std::vector<std::string>* zonesStrArr);
    // Every zone's shown name (both lists and the current zone) in another language, for
    // a switch of the language after the zones came.
    void RenameZones(std::string_view language);
    static bool IsRoomGroupExist(const std::vector<RoomGroup>* list, const RoomGroup* zone);
    // "br" of the login reply: seven comma-separated integers, Soldier to King. Fewer
    // than seven pieces, or a piece that is not a decimal integer, leaves every ratio 1.
    void SetChessTypeRatios(std::string_view ratioStr);
    int GetChessTypeRatio(int chessType) const;  // 1 without a table of seven
    int GetBetRatio(int chessType1, int chessType2) const;
};

}  // namespace shell
