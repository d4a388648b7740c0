// Server address and settings file, zone strings, bet ratios, records and balance of a
// reply, and the scrambled bonus text.

#include <gtest/gtest.h>

#include "economy/reply_scrambler.h"
#include "online/connection_controller.h"
#include "online/connection_settings.h"
#include "platform/save_file.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"
#include "shell/room_group.h"
#include "support/temp_dir.h"

namespace {

using online::ConnectionSettings;
using online::ParseServerAddress;
using shell::GameUtil;
using shell::PrefsUtil;
using shell::RoomGroup;
using testing_support::TempDir;
using testing_support::WriteFile;

// Covers the data the client takes in from outside: the server address, the settings file, zone
// strings, bet ratios, the records and balance in a reply, and the scrambled bonus text. Most
// tests pass a text or message to one parser and check both the values read and what bad input
// leaves behind. That differs by parser: settings stay unchanged, bad ratios fall back to ones,
// and missing records come from the save or become zero. GameUtil and PrefsUtil are shared by the
// process, so tests that use them reset or unbind them at the end.
struct AddressCase {
    const char* text;
    const char* host;  // nullptr: refused
    int port;
};

class ServerAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(ServerAddressTest, ParsesOrRefuses) {
    const AddressCase& c = GetParam();
    std::string error;
    auto a = ParseServerAddress(c.text, &error);
    // A null host marks a row that must be refused; the parser then has to explain itself in
    // error, and there is no address to look at.
    if (!c.host) {
        EXPECT_FALSE(a) << c.text;
        EXPECT_NE(error, "");
        return;
    }
    ASSERT_TRUE(a) << error;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
}

// Ports run from 1 to 65535, and a missing port means 9933, but a colon with nothing after it is
// refused. IPv6 addresses need brackets: in "::1:9933" nothing tells the port from the address.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServerAddressTest,
    ::testing::Values(AddressCase{"localhost:9933", "localhost", 9933},
                      AddressCase{"127.0.0.1:1", "127.0.0.1", 1},
                      AddressCase{"game.example:65535", "game.example", 65535},
                      AddressCase{"localhost", "localhost", 9933},
                      AddressCase{"[::1]:7000", "::1", 7000}, AddressCase{"[::1]", "::1", 9933},
                      AddressCase{"", nullptr, 0}, AddressCase{":9933", nullptr, 0},
                      AddressCase{"host:", nullptr, 0}, AddressCase{"host:0", nullptr, 0},
                      AddressCase{"host:65536", nullptr, 0}, AddressCase{"host:99x", nullptr, 0},
                      AddressCase{"host:-1", nullptr, 0}, AddressCase{"::1:9933", nullptr, 0},
                      AddressCase{"[::1:9933", nullptr, 0}, AddressCase{"[::1]x9933", nullptr, 0},
                      AddressCase{"a b:1", nullptr, 0}));

// A missing file counts as success; only a file that exists and cannot be used is an error.
TEST(ConnectionSettingsTest, AMissingFileKeepsTheDefaults) {
    TempDir dir;
    ConnectionSettings s;
    std::string error;
    EXPECT_TRUE(online::LoadConnectionSettings(dir / "settings.json", s, &error));
    EXPECT_EQ(s.host, "localhost");
    EXPECT_EQ(s.port, 9933);
    EXPECT_EQ(s.loginPasswordField, "1");
    EXPECT_TRUE(s.placeholderPassword.empty());
    EXPECT_FLOAT_EQ(s.connectionTimeout, 10);
}

// The one "server" text fills both host and port. A resumeSeconds of 0 is a valid setting here,
// while 301 is refused in the test below.
TEST(ConnectionSettingsTest, TheFileSetsEveryKey) {
    TempDir dir;
    WriteFile(dir / "settings.json",
              R"({"server": "10.0.0.5:7001", "tls": true, "caFile": "/etc/ca.pem",
                  "insecure": false, "loginPasswordField": "x",
                  "placeholderPassword": "ABCDEFGHIJ", "connectionTimeout": 4.5,
                  "resumeSeconds": 0})");
    ConnectionSettings s;
    std::string error;
    ASSERT_TRUE(online::LoadConnectionSettings(dir / "settings.json", s, &error)) << error;
    EXPECT_EQ(s.host, "10.0.0.5");
    EXPECT_EQ(s.port, 7001);
    EXPECT_TRUE(s.useTls);
    EXPECT_EQ(s.caFile, "/etc/ca.pem");
    EXPECT_EQ(s.loginPasswordField, "x");
    EXPECT_EQ(s.placeholderPassword, "ABCDEFGHIJ");
    EXPECT_FLOAT_EQ(s.connectionTimeout, 4.5);
    EXPECT_EQ(s.resumeSeconds, 0);
}

TEST(ConnectionSettingsTest, ABadFileIsReportedAndChangesNothing) {
    const char* bad[] = {
        "not json",
        "[1, 2]",
        R"({"server": 9933})",
        R"({"server": "host:0"})",
        R"({"tls": "yes"})",
        R"({"connectionTimeout": -1})",
        R"({"connectionTimeout": "10"})",
        R"({"placeholderPassword": "short"})",
        R"({"resumeSeconds": 301})",
        R"({"tls": true, "server": "nohost:"})",
    };
    // Each row starts from new settings, so a value left by one bad file cannot hide in the next
    // check.
    for (const char* text : bad) {
        TempDir dir;
        WriteFile(dir / "settings.json", text);
        ConnectionSettings s;
        std::string error;
        EXPECT_FALSE(online::LoadConnectionSettings(dir / "settings.json", s, &error)) << text;
        // The message must name the file, so that the player knows what to correct.
        EXPECT_NE(error.find("settings.json"), std::string::npos) << text;
        EXPECT_EQ(s.host, "localhost") << text;
        // The last row has a valid "tls": true next to a bad server. useTls must still be false,
        // so nothing may be applied until the whole file has been accepted.
        EXPECT_FALSE(s.useTls) << text;
    }
}

// ---- Zones -------------------------------------------------------------------------------

TEST(RoomGroupTest, ReadsTheNineFieldsAndIgnoresMore) {
    // The fields in order are id, code, two Chinese names, coins required, base, type, adverts and
    // the last flag. The two extra ones at the end are ignored.
    auto g = RoomGroup::FromString("2#WR1#中級場#中级场#1000#200#R#F#Y#extra#more",
                                   "TraditionalChinese");
    ASSERT_TRUE(g);
    EXPECT_EQ(g->id, 2);
    EXPECT_EQ(g->serverName, "WR1");
    EXPECT_EQ(g->displayName, "中級場");
    EXPECT_EQ(g->coinsRequired, 1000);
    EXPECT_EQ(g->coinsBase, 200);
    EXPECT_EQ(g->roomGroupType, "R");
    EXPECT_FALSE(g->showAds);
    EXPECT_TRUE(g->hasBeFirst);
    // Both "R" and "X" count as ratio zones, but the "X" zone further down is not open.
    EXPECT_TRUE(g->IsRatioZone());
    EXPECT_TRUE(g->IsOpened());
    EXPECT_FALSE(g->NoNeedRecord());
}

TEST(RoomGroupTest, NamesFollowTheLanguage) {
    struct Case {
        const char* zone;
        const char* language;
        const char* name;
    };
    // The zone string carries the two Chinese names; Vietnamese and English names come
    // from tables by code. An English client never shows a Chinese name of a known zone.
    const Case cases[] = {
        {"4#WR3#王者場#王者场#20000#5000#X#T#N", "SimplifiedChinese", "王者场"},
        {"4#WR3#王者場#王者场#20000#5000#X#T#N", "TraditionalChinese", "王者場"},
        {"4#WR3#王者場#王者场#20000#5000#X#T#N", "vi", "nhà vua"},
        {"4#WR3#王者場#王者场#20000#5000#X#T#N", "English", "Champion"},
        {"1#NR1#初級場#初级场#100#50#N#T#N", "English", "Beginner"},
        {"2#WR1#中級場#中级场#1000#200#R#T#Y", "English", "Intermediate"},
        {"3#WR2#高級場#高级场#5000#1000#R#F#Y", "English", "Advanced"},
        {"50#CN1#初級場#初级场#10#10#N#T#N", "English", "Beginner"},
        {"9#ZZ9#a#b#1#1#N#T#N", "vi", "n/a"},
        // A code the English table lacks keeps the server's name rather than none.
        {"9#ZZ9#a#b#1#1#N#T#N", "English", "a"},
    };
    // The first row repeats 王者場 in both name fields and still expects 王者场, so a known zone's
    // simplified name is not just copied from the string. For the unknown code ZZ9, Vietnamese
    // gives "n/a" and English the server's name "a".
    for (const Case& c : cases)
        EXPECT_EQ(RoomGroup::FromString(c.zone, c.language)->displayName, c.name)
            << c.zone << " in " << c.language;
    auto x = RoomGroup::FromString("4#WR3#王者場#王者场#20000#5000#X#T#N", "English");
    EXPECT_TRUE(x->showAds);  // only "F" turns adverts off
    EXPECT_FALSE(x->hasBeFirst);
    EXPECT_FALSE(x->IsOpened());
    EXPECT_TRUE(x->IsRatioZone());
}

// In turn: an empty text, eight fields instead of nine, an id that is no number, "1e3" where plain
// digits are needed, and an empty base.
TEST(RoomGroupTest, UnreadableZoneStringsAreRefused) {
    for (const char* text : {"", "1#NR1#a#b#100#50#N#T", "x#NR1#a#b#100#50#N#T#N",
                             "1#NR1#a#b#1e3#50#N#T#N", "1#NR1#a#b#100##N#T#N"})
        EXPECT_FALSE(RoomGroup::FromString(text, "English")) << text;
}

TEST(ZoneListTest, FirstZoneOfACodeWinsAndTheChineseChessZoneIsBuiltIn) {
    GameUtil::ResetInstance();
    GameUtil& util = GameUtil::GetInstance();
    // The second entry has its own id but repeats the code NR1, so it is dropped. The unreadable
    // one is skipped without losing the entry after it, which leaves two zones.
    std::vector<std::string> zl = {"1#NR1#a#b#100#50#N#T#N", "2#NR1#dup#dup#1#1#N#T#N", "broken",
                                   "3#WR1#c#d#1000#200#R#T#Y"};
    util.UpdateAvailableZones(&zl);
    ASSERT_TRUE(util.availableRoomGroupsHanvel);
    ASSERT_EQ(util.availableRoomGroupsHanvel->size(), 2u);
    EXPECT_EQ((*util.availableRoomGroupsHanvel)[0].id, 1);
    EXPECT_EQ((*util.availableRoomGroupsHanvel)[1].serverName, "WR1");
    ASSERT_TRUE(util.availableRoomGroupsChineseChess);
    ASSERT_EQ(util.availableRoomGroupsChineseChess->size(), 1u);
    EXPECT_EQ((*util.availableRoomGroupsChineseChess)[0].serverName, "CN1");
    EXPECT_EQ((*util.availableRoomGroupsChineseChess)[0].coinsBase, 10);

    std::vector<std::string> empty;
    // An empty list clears the zones from the earlier call, and a null list does the same; neither
    // touches the built-in zone.
    util.UpdateAvailableZones(&empty);
    EXPECT_FALSE(util.availableRoomGroupsHanvel);
    EXPECT_TRUE(util.availableRoomGroupsChineseChess);  // left as it was
    util.UpdateAvailableZones(nullptr);
    EXPECT_FALSE(util.availableRoomGroupsHanvel);
    GameUtil::ResetInstance();
}

// ---- Bet ratios --------------------------------------------------------------------------

TEST(ChessTypeRatiosTest, SevenPiecesSetTheTableAndAnythingElseLeavesOnes) {
    GameUtil::ResetInstance();
    GameUtil& util = GameUtil::GetInstance();
    EXPECT_EQ(util.GetChessTypeRatio(1), 1);  // before any login
    // Types count from 1, so the first number belongs to type 1 and the fourth to type 4.
    util.SetChessTypeRatios("2,1,1,3,1,1,1");
    EXPECT_EQ(util.GetChessTypeRatio(1), 2);  // Soldier
    EXPECT_EQ(util.GetChessTypeRatio(4), 3);  // chariot
    // The bet ratio is the product of the two types' ratios, 2 * 3 = 6.
    EXPECT_EQ(util.GetBetRatio(1, 4), 6);
    util.SetChessTypeRatios("5,5,5,5,5,5,5,9");  // the eighth is ignored
    EXPECT_EQ(util.GetChessTypeRatio(7), 5);
    // The table holds fives when this loop begins, so a bad text must reset it, not merely leave
    // it alone. One bad item spoils the whole text: "1,2,x,4,5,6,7" keeps none of its readable
    // numbers.
    for (const char* text : {"2,3", "", "1,2,3,4,5,6", "1,2,x,4,5,6,7", "1,2,,4,5,6,7"}) {
        util.SetChessTypeRatios(text);
        for (int t = 1; t <= 7; ++t) EXPECT_EQ(util.GetChessTypeRatio(t), 1) << text;
    }
    GameUtil::ResetInstance();
}

// ---- Records and balance -----------------------------------------------------------------

class ReplyRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameUtil::ResetInstance();
        PrefsUtil::Bind(&store);
        // The same id as the player "me" in the tests below, which makes that player's records the
        // ones to save.
        GameUtil::GetInstance().myId = "100001";
    }
    // Unbinds while the store member still exists; it is destroyed only after TearDown.
    void TearDown() override {
        PrefsUtil::Bind(nullptr);
        GameUtil::ResetInstance();
    }
    TempDir dir;
    platform::SaveStore store{dir.Path()};
};

TEST_F(ReplyRecordsTest, BareKeysSetAndSaveTheOwnRecords) {
    shell::Player me(0, "100001", "Mia", "avatar_red", 0, "F");
    wire::Object reply;
    // The three numbers are wins, draws and losses, in that order.
    reply.PutIntArray("gre", {3, 1, 2}).PutLong("con", 1234567);
    // With false as the last argument the keys are the bare "gre" and "con"; with true the
    // player's id is added to them.
    online::SetGameRecords(me, reply, false);
    online::SetCoins(me, reply, false);
    EXPECT_EQ(me.winCount, 3);
    EXPECT_EQ(me.drawCount, 1);
    EXPECT_EQ(me.loseCount, 2);
    EXPECT_EQ(me.coins, 1234567);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::WinCount, -1, false), 3);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::LoseCount, -1, false), 2);
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, -1, false), 1234567);
}

TEST_F(ReplyRecordsTest, AWrongLengthOrTypeIsIgnoredAndAbsentKeysReadTheSave) {
    PrefsUtil::SaveValue(PrefsUtil::WinCount, 7, false);
    PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{55}, false);
    shell::Player me(0, "100001", "Mia", "avatar_red", 0, "F");
    me.winCount = 9;
    // Two numbers instead of three: the records are present but unusable, so 9 stays and the saved
    // 7 is not read.
    online::SetGameRecords(me, wire::Object().PutIntArray("gre", {1, 2}), false);
    EXPECT_EQ(me.winCount, 9);                                     // left as it was
    // The balance has to be a long. This int is passed over and the saved 55 is used, just as if
    // the key were absent.
    online::SetCoins(me, wire::Object().PutInt("con", 5), false);  // an int is not the balance
    EXPECT_EQ(me.coins, 55);
    // With no "gre" at all, the saved count 7 replaces the 9 in memory.
    online::SetGameRecords(me, wire::Object(), false);
    EXPECT_EQ(me.winCount, 7);
    EXPECT_EQ(PrefsUtil::GetInt(PrefsUtil::WinCount, -1, false), 7);
}

TEST_F(ReplyRecordsTest, PerPlayerKeysLeaveTheOwnSaveAloneForAnOpponent) {
    PrefsUtil::SaveValue(PrefsUtil::Coins, std::int64_t{500}, false);
    shell::Player opponent(1, "100002", "Bo", "avatar_red", 0, "M");
    wire::Object reply;
    reply.PutIntArray("gre100002", {4, 0, 1}).PutLong("con100002", 900);
    online::SetGameRecords(opponent, reply, true);
    online::SetCoins(opponent, reply, true);
    EXPECT_EQ(opponent.winCount, 4);
    EXPECT_EQ(opponent.coins, 900);
    EXPECT_EQ(PrefsUtil::GetLong(PrefsUtil::Coins, -1, false), 500);
    // The opponent's four wins must not create an entry in the local player's save.
    EXPECT_FALSE(PrefsUtil::HasKey(PrefsUtil::WinCount));

    // The reply has no keys for this id. The save belongs to someone else, so the old 77 and 3
    // become 0 and are neither kept nor filled from the save.
    shell::Player stranger(1, "100003", "Al", "avatar_red", 0, "M");
    stranger.coins = 77;
    stranger.winCount = 3;
    online::SetGameRecords(stranger, reply, true);
    online::SetCoins(stranger, reply, true);
    EXPECT_EQ(stranger.coins, 0);
    EXPECT_EQ(stranger.winCount, 0);
}

// ---- Scrambled bonus ---------------------------------------------------------------------

TEST(SimpleEncryptTest, ThirtyIsTwoCharactersReversedBase64OneCharacterAndEquals) {
    int draws = 0;
    // Base64 of "30" is "MzA=", reversed "=AzM". Two drawn characters before it, one after it and
    // a final "=" make eight.
    std::string kt = economy::SimpleEncrypt("30", [&](int n) {
        EXPECT_EQ(n, 36);
        // Gives 0, 7, 14 and so on, so successive draws differ while staying below n.
        return (draws++ * 7) % n;
    });
    ASSERT_EQ(kt.size(), 8u);
    EXPECT_EQ(kt.substr(2, 4), "=AzM");
    EXPECT_EQ(kt.back(), '=');
    // These are the drawn positions; 36 choices match ten digits and 26 capital letters.
    for (int i : {0, 1, 6})
        EXPECT_TRUE((kt[i] >= '0' && kt[i] <= '9') || (kt[i] >= 'A' && kt[i] <= 'Z')) << kt;
    EXPECT_EQ(economy::SimpleDecrypt(kt), "30");
}

TEST(SimpleEncryptTest, RoundTripsAndShortTextsDecryptToNothing) {
    auto zero = [](int) { return 0; };
    // The lengths leave different remainders when divided by three, so Base64 bodies with two, one
    // and no padding signs are all reversed and restored.
    for (std::string text : {"0", "5", "120", "99999", "1234567890"})
        EXPECT_EQ(economy::SimpleDecrypt(economy::SimpleEncrypt(text, zero)), text);
    EXPECT_EQ(economy::SimpleDecrypt(""), "");
    // Two characters in front and two behind are the wrapping, so four characters leave no body to
    // decode.
    EXPECT_EQ(economy::SimpleDecrypt("AB=="), "");
    // A body that is not Base64 is refused, not decoded into bytes of nowhere.
    EXPECT_EQ(economy::SimpleDecrypt("XY!!*&Z="), "");
}

}  // namespace
