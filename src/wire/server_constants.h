#pragma once
// Every command and key the game exchanges with the server, shared by client and server.

#include <string_view>

namespace wire {

struct ServerConstants {
    static constexpr std::string_view ACT_INIT = "init.";
    static constexpr std::string_view ACT_GAME = "game.";
    static constexpr std::string_view COUNT_Z = "ctz";
    static constexpr std::string_view DISABLE_LOGIN = "dsl";
    static constexpr std::string_view ALIVE = "al";
    static constexpr std::string_view ACT_DAILY_REWARD = "dr.";
    static constexpr std::string_view GET_DAILY_REWARD_DATA = "gdr";
    static constexpr std::string_view DAILY_REWARD_SIGN = "drs";
    static constexpr std::string_view DAILY_REWARD_RESIGNIN = "drr";
    static constexpr std::string_view ADD_FREE_COINS = "afc";
    static constexpr std::string_view GET_MY_RECORD = "gm";
    static constexpr std::string_view INIT_ME = "i";
    static constexpr std::string_view INIT_GAME = "ig";
    static constexpr std::string_view BE_FIRST = "bf";
    static constexpr std::string_view BOARD_INITED = "bi";
    static constexpr std::string_view START_GAME = "sg";
    static constexpr std::string_view STOP_BE_FIRST = "sbf";
    static constexpr std::string_view SWITCH_PLAYER = "sp";
    static constexpr std::string_view MOVE_CHESS = "mc";
    static constexpr std::string_view FORCE_END_GAME = "fe";
    static constexpr std::string_view DRAW_REQUEST = "dr";
    static constexpr std::string_view DRAW_REPLY = "dy";
    static constexpr std::string_view RESIGN = "rs";
    static constexpr std::string_view I_HAVE_TIMESUP = "ht";
    static constexpr std::string_view SET_BET_RATIO = "sb";
    static constexpr std::string_view SEND_EMOTION = "se";
    static constexpr std::string_view SEND_DEFINDED_SENTENCE = "sds";
    static constexpr std::string_view FORCE_RESIGN = "fr";
    static constexpr std::string_view TYPE = "ty";
    static constexpr std::string_view COUNT = "cnt";
    static constexpr std::string_view SUCCESS = "sc";
    static constexpr std::string_view GAME_TYPE = "gt";
    static constexpr std::string_view ZONE_NAME = "zn";
    static constexpr std::string_view ZONE_TYPE = "zt";
    static constexpr std::string_view ZONE_BASE = "zb";
    static constexpr std::string_view REG_LANG = "ra";
    static constexpr std::string_view REG_DEVICE = "rd";
    static constexpr std::string_view REG_DEVICE_ID = "rdi";
    static constexpr std::string_view PLAYER_ID = "id";
    static constexpr std::string_view PLAYER_NICKNAME = "pnn";
    static constexpr std::string_view PLAYER_GENDER = "ps";
    static constexpr std::string_view PLAYER_PHOTO_ID = "ppi";
    // Ours, in the login data: the web API's proof that a request is this account's.
    static constexpr std::string_view WEB_TOKEN = "wtk";
    static constexpr std::string_view FIRST_PLAYER_TIMES = "fpt";
    static constexpr std::string_view PLAYER_INDEX = "pi";
    static constexpr std::string_view WINNER_INDEX = "wi";
    static constexpr std::string_view SENDER_INDEX = "si";
    static constexpr std::string_view BE_FIRST_VALUE = "bfv";
    static constexpr std::string_view CHESS_LIST = "chl";
    static constexpr std::string_view GRID_X = "gx";
    static constexpr std::string_view GRID_Y = "gy";
    static constexpr std::string_view TARGET_GRID_X = "tgx";
    static constexpr std::string_view TARGET_GRID_Y = "tgy";
    static constexpr std::string_view COLOUR_CHOSEN = "cc";
    static constexpr std::string_view DRAW_REPLY_RESULT = "dyr";
    static constexpr std::string_view FORCE_DRAW = "drf";
    static constexpr std::string_view GAME_RECORDS = "gre";
    static constexpr std::string_view COINS = "con";
    static constexpr std::string_view CHAT_MESSAGE = "emo";
    static constexpr std::string_view TIME_PASSED = "tm";
    static constexpr std::string_view MESSAGE_ID = "mi";
    static constexpr std::string_view ACKNOWLEDGMENT = "ak";
    static constexpr std::string_view BET_RATIO = "br";
    static constexpr std::string_view ZONE_LIST = "zl";
    static constexpr std::string_view PLAYAGAIN_WANT = "pgw";
    static constexpr std::string_view PLAYAGAIN_EXIT = "pgx";
    static constexpr std::string_view PLAYAGAIN_ROOM = "/pg_rm";
    // Ours: in "game.pgw", the sender had the other's "pgw" before it pressed.
    static constexpr std::string_view PLAYAGAIN_AFTER = "pga";
    // Ours: the server's settlement of a finished match, sent to both players.
    static constexpr std::string_view MATCH_RESULT = "rsl";
    static constexpr std::string_view ROOM_ID = "ri";
    static constexpr std::string_view PASSWORD = "pw";
    static constexpr std::string_view ACT_TREASURE_BOX = "tb.";
    static constexpr std::string_view TREASURE_BOX_TAKE = "tt";
    static constexpr std::string_view TREASURE_BOX_RESET = "tr";
    static constexpr std::string_view VERSION = "vi";
    static constexpr std::string_view DEVELOPER_VERSION = "dv";
    static constexpr std::string_view SERVER_VERSION = "sv";
};

// Keys of the login exchange that the game's catalogue writes without a named
// constant: "pwd" in the login parameters, the rest in the login reply's data.
namespace login_key {
constexpr std::string_view Secret = "pwd";        // utf: this installation's secret
constexpr std::string_view BankruptDate = "bd";   // utf: last bankruptcy relief, yyyy-MM-dd
constexpr std::string_view BankruptTimes = "bt";  // int: reliefs taken on that day
constexpr std::string_view SignInCards = "sic";   // int: sign-in cards owned
constexpr std::string_view TreasureTime = "tbt";  // utf: last treasure-box take
}  // namespace login_key

// Keys of the daily reward, free coins and treasure box written without a named constant.
namespace coin_key {
constexpr std::string_view DailyRecord = "ds";    // utf: one '0'/'1' per day of the month
constexpr std::string_view DailyDate = "dt";      // utf: the server's date, month from 0
constexpr std::string_view DailyBonus = "bs";     // utf: the four gifts' contents
constexpr std::string_view DailyResign = "ir";    // bool: signing a missed day
constexpr std::string_view DailyGift = "cd";      // short: gift level, 0..3
constexpr std::string_view DailyVideoKey = "kt";  // utf: scrambled rewarded-video bonus
constexpr std::string_view DailySigned = "is";    // bool: the sign was accepted
constexpr std::string_view TreasureCoins = "tbd"; // utf: coins given, or "1" for a restart
constexpr std::string_view Balance = "bal";       // long: the balance after a credit (ours)
}  // namespace coin_key

// The zone and room extension the game logs into and creates its match rooms with.
constexpr std::string_view kZoneName = "Hanvel";
constexpr std::string_view kRoomExtensionId = "HanvelKordo";
constexpr std::string_view kRoomExtensionClass = "com.brellix.kordo.hanvel.HanvelRoomExtension";

}  // namespace wire
