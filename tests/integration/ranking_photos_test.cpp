// The ranking page and player photos against a real hanvel-server serving the game port
// and the web port, with real headless clients and the server's real SQLite file: the
// boards as the database holds them after admin coin changes and records, and a photo
// one player uploads shown on the other player's panel.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "integration/headless_client.h"
#include "integration/online_players.h"
#include "platform/png.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace {

using testing_support::Duo;
using testing_support::EnterZone;
using testing_support::HeadlessClient;
using testing_support::MakeTempDir;
using testing_support::OnlinePlayer;
using testing_support::RunTool;
using testing_support::TestServer;

// The doubled braces matter: each inner pair of a key and a value becomes a member, giving web as
// an object with rankRefreshSeconds 1. With that interval a test can change the database and see
// the boards follow after a short real-time wait.
nlohmann::json QuickBoards() {
    return {{"web", {{"rankRefreshSeconds", 1}}}};
}

// The web port is separate from the game port in Address, so a client that loads boards or photos
// is given both.
std::vector<std::string> WebOption(const TestServer& server) {
    return {"--web", "127.0.0.1:" + std::to_string(server.HttpPort())};
}

std::string Address(const TestServer& server) {
    return "127.0.0.1:" + std::to_string(server.Port());
}

// Rows of a query on the server's database, each row its columns as texts.
std::vector<std::vector<std::string>> Query(const std::string& db, const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    sqlite3* h = nullptr;
    // Without the create flag a wrong path is an error here, not a new empty database that would
    // fail later with a puzzling message.
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << db;
        // SQLite may hand back a handle even when opening fails, so it is closed on this path too;
        // closing null does nothing.
        sqlite3_close(h);
        return rows;
    }
    // The running server uses the same file, so a lock it holds is waited out for up to five
    // seconds instead of failing at once.
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << sqlite3_errmsg(h);
    } else {
        // An UPDATE goes through the same loop: its first step does the whole change and yields no
        // row, so the caller gets an empty result.
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // A NULL column comes back as a null pointer, which must not reach the string
                // constructor and becomes an empty text. The bytes belong to the statement and
                // last only until the next step, hence the copy.
                auto* text = sqlite3_column_text(s, c);
                row.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(std::move(row));
        }
    }
    // The statement goes before the connection, because sqlite3_close refuses while one is still
    // open. After a failed prepare it is null, and finalizing null does nothing.
    sqlite3_finalize(s);
    sqlite3_close(h);
    return rows;
}

std::string WithThousands(const std::string& digits) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the count of digits left is a multiple of three: in
        // 7000 that is at i = 1 with three left, giving 7,000. The test on i keeps 250 from
        // starting with a comma. Expects digits without a sign.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

// The dump's ranking rows as (name, score) pairs.
std::vector<std::pair<std::string, std::string>> Rows(const nlohmann::json& dump) {
    std::vector<std::pair<std::string, std::string>> out;
    // Before the page is open there are no rows, so a caller can poll with this from the start.
    if (!dump.contains("ranking")) return out;
    for (const auto& row : dump["ranking"]["rows"])
        out.emplace_back(row["name"].get<std::string>(), row["score"].get<std::string>());
    return out;
}

// Counts the logged requests that start with the prefix; each comparison adds 0 or 1. A prefix
// that ends at the script name counts the requests for every board, one with the query counts a
// single board. The dump must hold the http list, since a const lookup cannot add it.
int Asked(const nlohmann::json& dump, const std::string& prefix) {
    int n = 0;
    for (const auto& r : dump["http"]) n += r.get<std::string>().rfind(prefix, 0) == 0;
    return n;
}

// A new installation that logs in once (the server makes its account); its player id.
std::string NewAccount(const TestServer& server, const std::string& dir) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // client starts. The folder keeps the language and the account for a later client on it.
    std::ofstream(dir + "/language") << "English\n";
    HeadlessClient client(dir, Address(server), WebOption(server));
    auto dump = client.WaitUntil("loggedIn", "true", 15);
    client.Quit();
    return dump ? (*dump)["myId"].get<std::string>() : "";
}

// Removes the folders handed out by Dir after each test, also when an ASSERT leaves the body
// early. The body's clients and server are destroyed before TearDown runs, so nothing still uses
// the folders.
class RankingPhotosTest : public ::testing::Test {
protected:
    void TearDown() override {
        for (const auto& d : dirs) std::filesystem::remove_all(d);
    }
    std::string Dir() { return dirs.emplace_back(MakeTempDir("ranking")); }
    std::vector<std::string> dirs;
};

TEST_F(RankingPhotosTest, TheBoardsShowWhatTheDatabaseHoldsAfterAdminCoinChangesAndRecords) {
    TestServer server(QuickBoards());
    ASSERT_TRUE(server.Start()) << server.Log();
    std::vector<std::string> ids, installs;
    for (int i = 0; i < 3; ++i) {
        installs.push_back(Dir());
        ids.push_back(NewAccount(server, installs.back()));
        ASSERT_FALSE(ids.back().empty());
    }
    // The admin moves the last account to the top of the coins board, the first to the
    // bottom; records as settled matches leave them (not on the first account, which
    // would then be asked to choose a name before anything else).
    std::string out;
    ASSERT_EQ(
        RunTool("hanvel-server", {"admin", "--db", server.DbPath(), "coins", ids[2], "7000"}, &out),
        0)
        << out;
    ASSERT_EQ(
        RunTool("hanvel-server", {"admin", "--db", server.DbPath(), "coins", ids[1], "250"}, &out),
        0)
        << out;
    // Both accounts get four wins, so losses decide: ids[1] with one loss comes before ids[2] with
    // two. That is the reverse of their order by coins, so the two boards cannot be mistaken for
    // each other.
    Query(server.DbPath(),
          "UPDATE accounts SET wins = 4, draws = 1, losses = 2 WHERE player_id = '" + ids[2] + "'");
    Query(server.DbPath(),
          "UPDATE accounts SET wins = 4, draws = 0, losses = 1 WHERE player_id = '" + ids[1] + "'");

    // Builds the rows the page should show from the database itself, in the page's text: 7000
    // coins read $7,000, and 4 wins, 1 draw, 2 losses read 4W 2L 1D. Losses come before draws in
    // the text but after them in the query, hence r[4] before r[3].
    auto expected = [&](const std::string& order, bool coins) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (auto r : Query(server.DbPath(),
                            "SELECT nickname, coins, wins, draws, losses FROM accounts " + order))
            rows.emplace_back(
                r[0], coins ? std::string("$").append(WithThousands(r[1]))
                            : r[2].append("W ").append(r[4]).append("L ").append(r[3]).append("D"));
        return rows;
    };
    const auto byCoins = expected("ORDER BY coins DESC, id ASC", true);
    const auto allTime = expected(
        "WHERE wins + draws + losses > 0 ORDER BY wins DESC, losses ASC, draws DESC, id ASC",
        false);
    ASSERT_EQ(byCoins.size(), 3u);
    ASSERT_EQ(allTime.size(), 2u);
    ASSERT_EQ(allTime[0].first, ids[1]) << "fewer losses first among equal wins";

    // Starts on the first installation again, so this client is ids[0], the account at the bottom
    // of the coins board.
    HeadlessClient client(installs[0], Address(server), WebOption(server));
    ASSERT_TRUE(client.WaitUntil("loggedIn", "true", 15));
    client.Send("wait-real 1.5");  // the boards are recomputed every second
    client.Send("tap BtnRanking");
    // Polls up to 40 times, 0.1 s of real time apart, until the rows match. The last dump is
    // returned either way, so the checks that follow can print what the page really showed.
    auto shows = [&](const std::vector<std::pair<std::string, std::string>>& rows) {
        std::optional<nlohmann::json> d;
        for (int i = 0; i < 40; ++i) {
            client.Send("wait-real 0.1");
            d = client.Dump();
            if (d && Rows(*d) == rows) break;
        }
        return d.value_or(nlohmann::json::object());
    };
    nlohmann::json d = shows(byCoins);
    EXPECT_EQ(Rows(d), byCoins) << d.dump();
    ASSERT_TRUE(d.contains("ranking")) << d.dump();
    EXPECT_EQ(d["ranking"]["board"], "co");
    // Only the start of the line is compared, because the player's own coin count follows.
    EXPECT_EQ(d["ranking"]["myInfo"].get<std::string>().rfind("My rank: 3  (Coins ", 0), 0u)
        << d["ranking"]["myInfo"];
    EXPECT_EQ(d["ranking"]["rows"][0]["trophy"], "badge_1");
    EXPECT_EQ(d["ranking"]["rows"][2]["trophy"], "badge_3");
    EXPECT_TRUE(std::find(d["http"].begin(), d["http"].end(),
                          "GET /hanvel/get_my_rank_coin.php?i=" + ids[0] + "&c=" +
                              std::to_string(d["coins"].get<long long>())) != d["http"].end())
        << d["http"];

    client.Send("tap BtnTab3");
    d = shows(allTime);
    EXPECT_EQ(Rows(d), allTime) << d.dump();
    EXPECT_EQ(d["ranking"]["board"], "all");
    // The fallback text comes back only when the dump has no such label, so equality means the
    // label is absent.
    EXPECT_EQ(d["labels"].value("lblMyInfo", "<hidden>"), "<hidden>")
        << "own rank: coins board only";

    // The board shown already asks nothing again; another board asks once.
    const int lists = Asked(d, "GET /hanvel/get_rank_list.php");
    client.Send("tap BtnTab3");
    client.Send("wait-real 0.3");
    d = client.Dump().value_or(nlohmann::json::object());
    EXPECT_EQ(Asked(d, "GET /hanvel/get_rank_list.php"), lists);
    client.Send("tap BtnTab2");
    client.Send("wait-real 0.5");
    d = client.Dump().value_or(nlohmann::json::object());
    EXPECT_EQ(Asked(d, "GET /hanvel/get_rank_list.php?s=0&t=day"), 1);
    EXPECT_TRUE(Rows(d).empty()) << "nobody played today: " << d.dump();

    // Leaving and coming back starts on the coins board again.
    client.Send("tap btnBack");
    client.Send("wait 0.5");
    client.Send("tap BtnRanking");
    d = shows(byCoins);
    EXPECT_EQ(d["ranking"]["board"], "co");
    client.Quit();
}

std::string PictureFile(const std::string& dir) {
    platform::Image img(300, 240);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            // The green-side byte wraps at 256, so x = 299 gives 43; y stays below 240 and needs
            // no modulo.
            std::uint8_t* p = img.At(x, y);
            p[0] = 200, p[1] = std::uint8_t(x % 256), p[2] = std::uint8_t(y), p[3] = 255;
        }
    std::string path = dir + "/chosen.png", error;
    // EXPECT is used because a fatal assertion cannot stand in a function that returns a value.
    EXPECT_TRUE(platform::WritePngFile(path, img, &error)) << error;
    return path;
}

// Matches the end of the key, so a caller needs only the item's own name. The size check comes
// first, as the unsigned subtraction would wrap for a key shorter than the suffix.
bool ShowsPhoto(const nlohmann::json& dump, const std::string& suffix, const std::string& sprite) {
    if (!dump.contains("photos")) return false;
    for (const auto& [key, value] : dump["photos"].items())
        if (key.size() >= suffix.size() &&
            key.compare(key.size() - suffix.size(), suffix.size(), suffix) == 0 && value == sprite)
            return true;
    return false;
}

TEST_F(RankingPhotosTest, APhotoUploadedByOnePlayerIsShownOnTheOthersPanel) {
    TestServer server(QuickBoards());
    ASSERT_TRUE(server.Start()) << server.Log();
    // Empty settings and language write no files. Both players are declared after the server, so
    // they quit and remove their folders while it still runs.
    OnlinePlayer a(Address(server), "", "", WebOption(server));
    OnlinePlayer b(Address(server), "", "", WebOption(server));
    const std::string picture = PictureFile(a.dir);

    nlohmann::json da = a.WaitUntil("loggedIn", "true", 15);
    const std::string idA = da["myId"].get<std::string>();
    a.Send("tap imgPlayerPhoto");
    a.Send("wait 0.2");
    a.Send("photo " + picture);
    // This one id is followed through the sprite name, the database column, both cache files and
    // the download request.
    const std::string photoA = idA + "_1";
    da = a.Poll([&](const auto& d) { return ShowsPhoto(d, "imgPlayerPhoto", "photo:" + photoA); },
                10);
    ASSERT_TRUE(ShowsPhoto(da, "imgPlayerPhoto", "photo:" + photoA))
        << da.dump() << a.client.Stderr();
    EXPECT_GE(Asked(da, "POST /hanvel/save_photo.php"), 1);
    // The server holds it as the account's photo; the uploader cached what it sent.
    auto stored =
        Query(server.DbPath(), "SELECT photo_id FROM accounts WHERE player_id = '" + idA + "'");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0][0], photoA);
    EXPECT_TRUE(std::filesystem::exists(a.dir + "/photo/." + photoA + ".png"));

    // A match: the other player's panel shows it, downloaded into that player's cache.
    b.WaitUntil("loggedIn", "true", 15);
    // The same order as in MeetInZone: a has its room before b enters, so that b joins it. The
    // poll's result is not checked here; a failure shows up as the missing Game scene below.
    EnterZone(a, false, "1");
    a.Poll([](const auto& x) { return x.contains("lobby") && x["lobby"]["room"] != ""; }, 10);
    EnterZone(b, false, "1");
    Duo duo{a, b, {}, {}};
    ASSERT_TRUE(duo.BothUntil([](const auto& d) { return d["scene"] == "Game"; }, 30))
        << duo.da << "\n"
        << duo.db;
    // Only b's dump decides, but both clients keep running, and duo.da is left from the same step
    // for the check on a's own panel.
    ASSERT_TRUE(duo.Until(
        [&](const auto&, const auto& y) { return ShowsPhoto(y, "imgPlayer2", "photo:" + photoA); },
        15))
        << duo.db.dump() << b.client.Stderr();
    EXPECT_TRUE(ShowsPhoto(duo.da, "imgPlayer1", "photo:" + photoA)) << duo.da.dump();
    EXPECT_GE(Asked(duo.db, "GET /hanvel/photo/" + photoA + ".png"), 1);
    platform::Image cached;
    std::string error;
    // Decoding the file proves more than its existence: a whole picture arrived. The 300 by 240
    // original is expected here as a 200 by 200 square.
    ASSERT_TRUE(platform::ReadPngFile(b.dir + "/photo/." + photoA + ".png", &cached, &error))
        << error;
    EXPECT_EQ(cached.width, 200);
    EXPECT_EQ(cached.height, 200);
}

}  // namespace
