// The web API against a real hanvel-server process serving both ports, with its real
// SQLite file: logins on the game port hand out the tokens, an HTTP client asks the rest.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <thread>

#include "server/photo_codec.h"
#include "support/photo_files.h"
#include "support/test_server.h"
#include "wire/server_constants.h"

namespace {

using nlohmann::json;
using testing_support::RawClient;
using testing_support::TestServer;
namespace k = wire::key;

// What a test needs to act as one installation: the account id, the token for web requests and the
// secret for logging in again on the game port.
struct Player {
    std::string id, token, secret;
};

// The database as the test reads it, beside the server.
class Db {
public:
    // Opens a second connection of the test's own, so rows are checked in the file itself and not
    // through the server's answers.
    explicit Db(const std::string& path) {
        sqlite3_open(path.c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);  // the server writes the same file meanwhile
    }
    ~Db() { sqlite3_close(db_); }
    // Every row of the query, columns joined by "|", rows by "\n".
    std::string Rows(const std::string& sql) {
        std::string out;
        sqlite3_stmt* s = nullptr;
        // A query that does not prepare returns its error as text, so a comparison with expected
        // rows fails and shows the reason.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
            return std::string("error: ") + sqlite3_errmsg(db_);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(s); ++c) {
                // SQLite returns a null pointer for NULL, which is printed as nothing: a NULL
                // column and an empty text look the same in the result. The anonymous event
                // further down relies on this, with "inst-2|0||new_game".
                auto* t = sqlite3_column_text(s, c);
                if (c) out += '|';
                if (t) out += reinterpret_cast<const char*>(t);
            }
            out += "\n";
        }
        sqlite3_finalize(s);
        return out;
    }
    // For statements without a result, used to set up rows. The message stays null on success and
    // is allocated by SQLite on failure; sqlite3_free accepts both.
    void Exec(const std::string& sql) {
        char* msg = nullptr;
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg);
        EXPECT_EQ(rc, SQLITE_OK) << (msg ? msg : "");
        sqlite3_free(msg);
    }
    // Everything a web request may change, to compare before and after.
    std::string State() {
        std::string s;
        for (const char* table : {"accounts", "photos", "photo_numbers", "social_accounts",
                                  "account_secrets", "events"})
            s += std::string(table) + ":\n" + Rows(std::string("SELECT * FROM ") + table);
        return s;
    }

private:
    sqlite3* db_ = nullptr;
};

// Starts a server process for each test with its own settings and files, and points an HTTP client
// at its web port. Tests get accounts through NewPlayer, which logs in on the game port, and then
// use the returned id and token in web requests.
class WebApiTest : public ::testing::Test {
protected:
    // Static, because the constructor calls it while the members are still being set up. Port 0
    // lets the system choose a free port, which is read back with HttpPort. The tests depend on
    // these numbers: versions 38 and 40, three games for the win rate, a refresh each second and
    // photos of at most 512 KiB.
    static json Settings(const std::string& dir) {
        return {{"web",
                 {{"httpPort", 0},
                  {"rankRefreshSeconds", 1},
                  {"minGamesForWinRate", 3},
                  {"latestVersionCode", 40},
                  {"minVersionCode", 38},
                  {"storeLink", "market://details?id=hanvel"},
                  {"privacyFile", dir + "/privacy_{lang}.txt"},
                  {"maxPhotoBytes", 512 * 1024},
                  {"remoteConfig", {{"daily_reward_video", "150"}, {"fb_control", "1"}}},
                  {"news",
                   {{"id", "n7"},
                    {"title", {{"tc", "新聞"}, {"sc", "新闻"}, {"en", "News"}}},
                    {"text", {{"tc", "繁體內容"}, {"sc", "简体内容"}, {"en", "In English"}}},
                    {"auto", true}}}}}};
    }

    WebApiTest() : dir_(testing_support::MakeTempDir("web")), server(Settings(dir_)) {}
    ~WebApiTest() override { std::filesystem::remove_all(dir_); }

    // Texts are written for "tc" and "sc" only, before the server starts; the privacy test asks
    // for "vi" to see the fallback. The client is built after Start because the web port is not
    // known earlier.
    void SetUp() override {
        std::ofstream(dir_ + "/privacy_tc.txt") << "繁體隱私政策";
        std::ofstream(dir_ + "/privacy_sc.txt") << "简体隐私政策";
        ASSERT_TRUE(server.Start()) << server.Log();
        http = std::make_unique<httplib::Client>("127.0.0.1", server.HttpPort());
        http->set_read_timeout(10, 0);
    }

    // A new installation: a guest login on the game port, its player id and web token.
    Player NewPlayer() {
        Player p{"", "", "secret-of-installation-" + std::to_string(++installations_)};
        RawClient c(server.Port());
        auto reply = c.Login("guest", p.secret);
        EXPECT_TRUE(reply && reply->kind == wire::MessageKind::LoginOk);
        if (!reply || reply->kind != wire::MessageKind::LoginOk) return p;
        p.id = *reply->body.GetUtfString(k::UserName);
        p.token = reply->body.GetObject(k::Params)->GetUtfStringOr("wtk", "");
        return p;
    }

    httplib::Result Post(const std::string& path, const httplib::Params& form) {
        return http->Post(("/hanvel/" + path).c_str(), form);
    }
    httplib::Result Get(const std::string& pathAndQuery) {
        return http->Get(("/hanvel/" + pathAndQuery).c_str());
    }
    // Never throws on a bad answer: a request that failed gives a null json, and a body that does
    // not parse gives a discarded value, as exceptions are switched off by the last argument.
    // Callers then fail on their comparison.
    static json Body(const httplib::Result& r) {
        return r ? json::parse(r->body, nullptr, false) : json();
    }
    // Sends the photo as a multipart form with the text fields as parts without a file name. The
    // file is named after player and photo number, such as 10000001_1.png, and the token is the
    // player's own.
    httplib::Result Upload(const Player& p, const std::string& npid, const std::string& bytes) {
        httplib::MultipartFormDataItems items = {
            {"photo", bytes, p.id + "_" + npid + ".png", "image/png"},
            {"pid", p.id, "", ""},
            {"npid", npid, "", ""},
            {"token", p.token, "", ""}};
        return http->Post("/hanvel/save_photo.php", items);
    }
    // One request as raw bytes, for paths a client library would tidy up; the answer's
    // first bytes.
    std::string Raw(const std::string& request) {
        asio::io_context io;
        asio::ip::tcp::socket socket(io);
        asio::error_code ec;
        socket.connect({asio::ip::make_address("127.0.0.1"), server.HttpPort()}, ec);
        if (ec) return "cannot connect";
        asio::write(socket, asio::buffer(request), ec);
        std::string answer;
        pollfd p{socket.native_handle(), POLLIN, 0};
        if (poll(&p, 1, 5000) > 0) {
            char buf[4096];
            ssize_t n = recv(socket.native_handle(), buf, sizeof buf, 0);
            if (n > 0) answer.assign(buf, size_t(n));
        }
        return answer;
    }

    // Declared before server on purpose: members are initialized in order of declaration, and the
    // server's settings are built from this path.
    std::string dir_;
    TestServer server;
    std::unique_ptr<httplib::Client> http;
    int installations_ = 0;
};

// Splits the token at its dot: a decimal time in seconds before it, 64 characters after it. The
// expiry may differ from 7 * 24 * 3600 = 604800 seconds by a minute, which leaves room for the
// time between login and check.
TEST_F(WebApiTest, LoginDataCarriesAWebTokenOfItsAccount) {
    Player p = NewPlayer();
    ASSERT_FALSE(p.token.empty());
    // EXPIRY "." 64 hex digits, the expiry about seven days on.
    auto dot = p.token.find('.');
    ASSERT_NE(dot, std::string::npos);
    EXPECT_EQ(p.token.size() - dot - 1, 64u);
    int64_t expiry = std::stoll(p.token.substr(0, dot));
    int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    EXPECT_NEAR(double(expiry - now), 7 * 24 * 3600.0, 60.0);
}

// With latest version 40 and minimum 38, version 39 is told of a new one, 37 is also forced to
// update, and 40 gets neither. Version 38 marks the edge: it is new but not forced, so the minimum
// itself is still accepted. The remaining queries are malformed and must give 400.
TEST_F(WebApiTest, VersionCheckReadsItsQueryString) {
    struct Case {
        const char* query;
        int status;
        bool isNew = false, forced = false;
        const char* title = "";
    };
    // The first entry spells out Case so that the type of the list can be deduced; the others can
    // then be bare braces.
    for (Case c : {Case{"dev=A&ver=39&lan=sc", 200, true, false, "新闻"},
                   {"dev=A&ver=40&lan=tc", 200, false, false, "新聞"},
                   {"dev=A&ver=37&lan=vi", 200, true, true, "新聞"},  // no "vi" text: "tc"
                   {"dev=A&ver=39&lan=en", 200, true, false, "News"},
                   {"dev=A&ver=38&lan=sc", 200, true, false, "新闻"},
                   {"dev=A&ver=39", 400, false, false, ""},
                   {"ver=39&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=abc&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=-1&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=39.0&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=99999999999&lan=sc", 400, false, false, ""},
                   {"dev=A&ver=39&lan=xx", 400, false, false, ""},
                   {"dev=A&ver=39&ver=40&lan=sc", 400, false, false, ""},
                   {"dev=A%27%20OR%201%3D1&ver=39&lan=sc", 400, false, false, ""}}) {
        auto r = Get(std::string("get_info.php?") + c.query);
        ASSERT_TRUE(r) << c.query;
        EXPECT_EQ(r->status, c.status) << c.query << " " << r->body;
        json b = Body(r);
        if (c.status != 200) {
            EXPECT_TRUE(b.contains("error")) << c.query;
            // An error answer has none of the fields checked below.
            continue;
        }
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
        EXPECT_EQ(b["new"], c.isNew) << c.query;
        EXPECT_EQ(b["fu"], c.forced) << c.query;
        EXPECT_EQ(b["link"], "market://details?id=hanvel");
        EXPECT_EQ(b["nid"], "n7");
        EXPECT_EQ(b["ntitle"], c.title) << c.query;
        EXPECT_EQ(b["nauto"], true);
    }
}

// The outcome of a rename is in the "updated" field: "1" for done, "-1" for a name held by someone
// else, "0" for a refused request. A taken name still answers with status 200, so the status alone
// does not tell a client whether the rename happened.
TEST_F(WebApiTest, NicknameChangeAndTakenNickname) {
    Player a = NewPlayer(), b = NewPlayer();
    Db db(server.DbPath());
    // Reads name and gender together, so a refused rename that still changed the gender would be
    // seen too.
    auto nickOf = [&](const Player& p) {
        return db.Rows("SELECT nickname, gender FROM accounts WHERE player_id = '" + p.id + "'");
    };
    auto update = [&](const Player& p, const std::string& name, const std::string& token) {
        return Post("update_pinfo.php",
                    {{"pid", p.id}, {"name", name}, {"gender", "M"}, {"token", token}});
    };
    auto r = update(a, "Alice", a.token);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(Body(r)["updated"], "1");
    EXPECT_EQ(nickOf(a), "Alice|M\n");

    std::string before = nickOf(b);
    // Names are compared without regard to case, so all three spellings collide with the first
    // player's "Alice".
    for (const char* taken : {"Alice", "alice", "ALICE"}) {
        r = update(b, taken, b.token);
        EXPECT_EQ(r->status, 200) << taken;
        EXPECT_EQ(Body(r)["updated"], "-1") << taken;
    }
    EXPECT_EQ(nickOf(b), before);
    // The account's own name is not taken from itself.
    EXPECT_EQ(Body(update(a, "Alice", a.token))["updated"], "1");
    EXPECT_EQ(Body(update(b, "王小明", b.token))["updated"], "1");
    EXPECT_EQ(nickOf(b), "王小明|M\n");

    // A banned account changes nothing, token or not.
    ASSERT_EQ(server.Admin({"ban", b.id}), 0);
    // The token was issued before the ban and is otherwise valid, so the 403 has to come from the
    // account's current state.
    r = update(b, "Bobby", b.token);
    EXPECT_EQ(r->status, 403);
    EXPECT_EQ(Body(r)["updated"], "0");
    EXPECT_EQ(nickOf(b), "王小明|M\n");
}

// Builds accounts and matches with known results, computes the four boards from them independently
// and waits until the server shows the same. It then checks single fields, paging and own ranks,
// and finally that a coin change reaches the board.
TEST_F(WebApiTest, RankingsMatchTheDatabaseAfterAdminCoinChanges) {
    std::vector<Player> players;
    for (int i = 0; i < 6; ++i) {
        players.push_back(NewPlayer());
        ASSERT_FALSE(players.back().id.empty());
    }
    Db db(server.DbPath());
    // Coins with a tie (players 1 and 4), records as settlement leaves them, and today's
    // matches; player 5 is banned and on no board.
    const int64_t coins[] = {500, 1200, 90, 700, 1200, 5000};
    // The admin command adds to the balance, and new accounts start with 1000, so the difference
    // is sent: 90 - 1000 = -910 leaves player 2 with 90 coins.
    for (size_t i = 0; i < players.size(); ++i)
        ASSERT_EQ(server.Admin({"coins", players[i].id, std::to_string(coins[i] - 1000)}), 0);
    ASSERT_EQ(server.Admin({"ban", players[5].id}), 0);
    // Wins, draws and losses for each player. Players 0 and 2 tie on wins and losses, player 3 has
    // too few games for the win rate, player 4 has none at all, and banned player 5 would lead if
    // it were counted.
    const int records[][3] = {{6, 0, 2}, {3, 1, 0}, {6, 2, 2}, {1, 0, 1}, {0, 0, 0}, {9, 0, 0}};
    for (size_t i = 0; i < players.size(); ++i)
        db.Exec("UPDATE accounts SET wins = " + std::to_string(records[i][0]) + ", draws = " +
                std::to_string(records[i][1]) + ", losses = " + std::to_string(records[i][2]) +
                " WHERE player_id = '" + players[i].id + "'");
    // The winner is a side, not a player index: 0 is red, 1 is black and -1 a draw. So match(2, 0,
    // 1) is won by player 0, who plays black. The time is pasted in as an SQL expression, not as a
    // quoted text.
    auto match = [&](int red, int black, int winner, const char* when) {
        db.Exec(
            "INSERT INTO match_records (zone, red_player, black_player, winner, stake, "
            "ended_at) VALUES ('NR1', '" +
            players[red].id + "', '" + players[black].id + "', " + std::to_string(winner) +
            ", 50, " + when + ")");
    };
    match(0, 1, 0, "datetime('now')");             // 0 wins
    match(2, 0, 1, "datetime('now')");             // 0 wins
    match(3, 2, -1, "datetime('now')");            // draw
    match(3, 1, 0, "datetime('now', '-2 days')");  // not today
    // A casual zone's match does not count: player 4 stays off today's board.
    db.Exec(
        "INSERT INTO match_records (zone, red_player, black_player, winner, stake, counted) "
        "VALUES ('OC1', '" +
        players[4].id + "', '" + players[1].id + "', 0, 40, 0)");

    // What the boards must show, worked out here from the rows, not from the server's SQL.
    struct Row {
        std::string id;
        // The id as a number, for ties: the lower id, that is the older account, comes first.
        int64_t number, coins, w, d, l;
    };
    std::vector<Row> rows;
    // Stops at five, which leaves the banned player out of every expected board.
    for (size_t i = 0; i < 5; ++i)
        rows.push_back({players[i].id, std::stoll(players[i].id), coins[i], records[i][0],
                        records[i][1], records[i][2]});
    auto ids = [](const std::vector<Row>& v) {
        std::vector<std::string> out;
        for (const auto& r : v) out.push_back(r.id);
        return out;
    };
    auto byCoins = rows;
    // Gives players 1, 4, 3, 0, 2: the two with 1200 coins are ordered by id, followed by 700, 500
    // and 90.
    std::sort(byCoins.begin(), byCoins.end(), [](const Row& a, const Row& b) {
        return a.coins != b.coins ? a.coins > b.coins : a.number < b.number;
    });
    std::vector<Row> allTime;
    // An account without a finished game is not on this board, which drops player 4.
    for (const auto& r : rows)
        if (r.w + r.d + r.l > 0) allTime.push_back(r);
    // More wins first, then fewer losses, then more draws. Players 2 and 0 both have 6 wins and 2
    // losses, so the 2 draws put player 2 ahead; players 1 and 3 follow.
    std::sort(allTime.begin(), allTime.end(), [](const Row& a, const Row& b) {
        if (a.w != b.w) return a.w > b.w;
        if (a.l != b.l) return a.l < b.l;
        if (a.d != b.d) return a.d > b.d;
        return a.number < b.number;
    });
    std::vector<Row> rate;
    // The 3 must match minGamesForWinRate in Settings. Player 3 has 1 + 0 + 1 = 2 games and is
    // left out.
    for (const auto& r : rows)
        if (r.w + r.d + r.l >= 3) rate.push_back(r);
    std::sort(rate.begin(), rate.end(), [](const Row& a, const Row& b) {
        double ra = double(a.w) / double(a.w + a.d + a.l),
               rb = double(b.w) / double(b.w + b.d + b.l);
        // Comparing doubles for equality works for this data: 6/8 and 3/4 are both exactly 0.75.
        // Player 0 then goes ahead of player 1 with 8 games against 4, and player 2 follows with
        // 6/10.
        if (ra != rb) return ra > rb;
        if (a.w + a.d + a.l != b.w + b.d + b.l) return a.w + a.d + a.l > b.w + b.d + b.l;
        return a.number < b.number;
    });
    // Today: 0 won twice; 2 lost once and drew once; 3 drew once; 1 lost once.
    std::vector<std::string> today = {players[0].id, players[3].id, players[2].id, players[1].id};

    // A request that fails gives a null json, which loops as empty, so the caller sees an empty
    // board and simply tries again.
    auto board = [&](const char* t) {
        std::vector<std::string> out;
        json b = Body(Get(std::string("get_rank_list.php?s=0&t=") + t));
        for (const auto& e : b) out.push_back(e["id"]);
        return out;
    };
    // The boards follow the database at the next refresh (one second here); a refresh
    // may fall between the writes above, so wait for one that saw them all.
    auto all = [&] {
        return board("co") == ids(byCoins) && board("all") == ids(allTime) &&
               board("wr") == ids(rate) && board("day") == today;
    };
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!all() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Repeated after the wait so that a timeout reports which board differs and how, which the
    // combined check cannot do.
    EXPECT_EQ(board("co"), ids(byCoins));
    EXPECT_EQ(board("all"), ids(allTime));
    EXPECT_EQ(board("wr"), ids(rate));
    EXPECT_EQ(board("day"), today);

    json co = Body(Get("get_rank_list.php?s=0&t=co"));
    ASSERT_EQ(co.size(), 5u);
    // The first place is player 1, who wins the tie at 1200 coins by id. Its record of 3 wins in 4
    // games gives the rate 0.7500; numbers arrive as texts.
    EXPECT_EQ(co[0]["coin"], "1200");
    EXPECT_EQ(co[0]["win"], "3");
    EXPECT_EQ(co[0]["rate"], "0.7500");
    json day = Body(Get("get_rank_list.php?s=0&t=day"));
    EXPECT_EQ(day[0]["win"], "2");
    EXPECT_EQ(day[0]["lose"], "0");
    // Third place today is player 2, with one draw and one loss.
    EXPECT_EQ(day[2]["draw"], "1");
    // The start is a zero-based offset: skipping 3 of 5 players leaves 2.
    EXPECT_EQ(Body(Get("get_rank_list.php?s=3&t=co")).size(), 2u);

    for (size_t place = 0; place < byCoins.size(); ++place) {
        // The balance in the query is deliberately wrong for every player. The rank must come from
        // the stored coins, so the two players with 1200 get ranks 1 and 2 in board order.
        json mine = Body(Get("get_my_rank_coin.php?i=" + byCoins[place].id + "&c=999999"));
        EXPECT_EQ(mine["rank"], std::to_string(place + 1)) << byCoins[place].id;
        EXPECT_EQ(mine["freq"], "1");
    }
    // A banned account and an id that does not exist get the same answer, "-1", and not an error
    // status.
    EXPECT_EQ(Body(Get("get_my_rank_coin.php?i=" + players[5].id + "&c=1"))["rank"], "-1");
    EXPECT_EQ(Body(Get("get_my_rank_coin.php?i=99999999&c=1"))["rank"], "-1");

    // An admin change moves the player at the next refresh.
    ASSERT_EQ(server.Admin({"coins", players[2].id, "100000"}), 0);
    deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    // An empty board gives an empty id, because calling front on an empty vector is undefined.
    auto leader = [&] {
        auto co = board("co");
        return co.empty() ? std::string() : co.front();
    };
    while (leader() != players[2].id && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(leader(), players[2].id);
    // The balance parameter is left out here and the request is still answered.
    EXPECT_EQ(Body(Get("get_my_rank_coin.php?i=" + players[2].id))["rank"], "1");
}

// Follows one photo through its steps: ask for a number, upload under that number, fetch by the id
// made of player and number. The number has to be requested first, as an upload can only use one
// that was handed out.
TEST_F(WebApiTest, PhotoIsReencodedStoredAndServedAsPng) {
    Player p = NewPlayer();
    auto number = Post("get_photo.php", {{"pid", p.id}, {"token", p.token}});
    ASSERT_TRUE(number);
    ASSERT_EQ(number->status, 200);
    EXPECT_EQ(number->body, "1");
    std::string jpeg = testing_support::MakeJpeg(640, 480);
    auto r = Upload(p, "1", jpeg);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Body(r)["photo_id"], p.id + "_1");

    auto photo = Get("photo/" + p.id + "_1.png");
    ASSERT_TRUE(photo);
    ASSERT_EQ(photo->status, 200);
    EXPECT_EQ(photo->get_header_value("Content-Type"), "image/png");
    // The served bytes must differ from the upload, and they must decode as a picture of 200 by
    // 200 although the JPEG was 640 by 480. Together this shows that the server wrote a new image.
    EXPECT_NE(photo->body, jpeg);
    server::Rgba back;
    std::string why;
    ASSERT_EQ(server::DecodePhoto(photo->body, {}, back, why), server::PhotoStatus::Ok) << why;
    EXPECT_EQ(back.width, 200);
    EXPECT_EQ(back.height, 200);

    // The login data names the new photo; a used number cannot be used again.
    RawClient c(server.Port());
    auto login = c.Login(p.id, p.secret);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->body.GetObject(k::Params)->GetUtfStringOr("ppi", ""), p.id + "_1");
    // Number 1 was consumed by the first upload, so even a valid picture is answered with 409.
    EXPECT_EQ(Upload(p, "1", testing_support::MakePng(50, 50))->status, 409);

    // A newer photo replaces it: the old id is gone.
    EXPECT_EQ(Post("get_photo.php", {{"pid", p.id}, {"token", p.token}})->body, "2");
    EXPECT_EQ(Upload(p, "2", testing_support::MakePng(50, 50))->status, 200);
    EXPECT_EQ(Get("photo/" + p.id + "_1.png")->status, 404);
    EXPECT_EQ(Get("photo/" + p.id + "_2.png")->status, 200);
}

// A social profile belongs to one account. The first bind ties it to the binding player; a later
// bind from another account answers with the first account's data and a new secret, so that the
// other installation can go on as that account.
TEST_F(WebApiTest, SocialLinkMovesASecondInstallationOntoTheFirstAccount) {
    Player first = NewPlayer(), second = NewPlayer();
    auto signIn = [&](const std::string& sid) {
        return Body(Post("social/signin.php", {{"sid", sid}, {"name", "Alice"}}));
    };
    // Passes on the id and stoken from the sign-in answer, which are the proof that this profile
    // signed in. The bind needs the player's own web token as well.
    auto bind = [&](const Player& p, const json& profile) {
        return Post("bind_social_account.php", {{"opid", p.id},
                                                {"token", p.token},
                                                {"sid", profile["id"]},
                                                {"st", "F"},
                                                {"stoken", profile["stoken"]},
                                                {"name", profile["name"]},
                                                {"fname", profile["first_name"]},
                                                {"lname", ""},
                                                {"email", ""},
                                                {"gender", "N"}});
    };
    auto page = Get("social/signin.php");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(page->body.find("name=\"sid\""), std::string::npos);

    json alice = signIn("alice@stand-in");
    auto r = bind(first, alice);
    ASSERT_EQ(r->status, 200) << r->body;
    // "N" means the profile had not been linked before. No password is sent in this case, since
    // the installation already has a secret for this account.
    EXPECT_EQ(Body(r)["status"], "N");
    EXPECT_EQ(Body(r)["pid"], first.id);
    EXPECT_FALSE(Body(r).contains("pwd"));
    // Linking again from the same account: linked before, same account.
    EXPECT_EQ(Body(bind(first, signIn("alice@stand-in")))["status"], "Y");

    r = bind(second, signIn("alice@stand-in"));
    ASSERT_EQ(r->status, 200) << r->body;
    json moved = Body(r);
    EXPECT_EQ(moved["status"], "Y");
    // The answer names the first account although the second player asked.
    EXPECT_EQ(moved["pid"], first.id);
    Db db(server.DbPath());
    EXPECT_EQ(moved["name"].get<std::string>() + "\n",
              db.Rows("SELECT nickname FROM accounts WHERE player_id = '" + first.id + "'"));
    EXPECT_EQ(moved["photo_id"], "avatar_red");
    ASSERT_TRUE(moved.contains("pwd"));

    // The second installation logs in as the first account with the secret it was given;
    // the first keeps its own, and a guessed secret still fails.
    RawClient c(server.Port());
    // Adding a secret does not replace the old one: the account now accepts both the new one and
    // the first installation's. The second installation's original secret belongs to its former
    // account and is refused here.
    auto login = c.Login(first.id, moved["pwd"]);
    ASSERT_TRUE(login);
    ASSERT_EQ(login->kind, wire::MessageKind::LoginOk) << login->body.ToString();
    c.Abort();
    RawClient own(server.Port());
    EXPECT_EQ(own.Login(first.id, first.secret)->kind, wire::MessageKind::LoginOk);
    own.Abort();
    RawClient guess(server.Port());
    EXPECT_EQ(guess.Login(first.id, second.secret)->kind, wire::MessageKind::LoginError);
}

// An event is identified by installation and sequence number. That lets a client resend a batch
// whose answer it never saw: known numbers are counted as skipped and only the new ones are
// stored.
TEST_F(WebApiTest, EventsArriveInOrderAndAResentBatchIsNotDoubled) {
    Player p = NewPlayer();
    auto send = [&](const json& body) {
        return http->Post("/hanvel/track_events.php", body.dump(), "application/json");
    };
    // Makes events for the numbers from up to but not including to, with names alternating between
    // even and odd numbers. The same number always gives the same event, so a resent batch is a
    // true repeat.
    auto events = [](int from, int to) {
        json e = json::array();
        for (int s = from; s < to; ++s)
            e.push_back({{"seq", s},
                         {"name", s % 2 ? "match_ended" : "new_game"},
                         {"time", "2026-12-25 09:00:0" + std::to_string(s % 10)},
                         {"params", {{"room", "NR1"}, {"n", s}}}});
        return e;
    };
    auto r = send({{"iid", "inst-1"}, {"pid", p.id}, {"token", p.token}, {"events", events(0, 3)}});
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Body(r), json({{"stored", 3}, {"skipped", 0}}));
    // The server was unreachable for the answer: the client resends with two more.
    r = send({{"iid", "inst-1"}, {"pid", p.id}, {"token", p.token}, {"events", events(0, 5)}});
    // The batch holds 0 to 4; 0, 1 and 2 are already stored, so 3 are skipped and 2 are added.
    EXPECT_EQ(Body(r), json({{"stored", 2}, {"skipped", 3}}));
    // Anonymous events (before any login) are kept without a player.
    r = send({{"iid", "inst-2"}, {"events", events(0, 1)}});
    EXPECT_EQ(r->status, 200);

    Db db(server.DbPath());
    // The order by id shows that events were stored in the order sent, with no doubles. In params,
    // "n" precedes "room" because the json library sorts object keys by name.
    EXPECT_EQ(
        db.Rows("SELECT installation_id, seq, player_id, name, params FROM events ORDER BY id"),
        "inst-1|0|" + p.id + "|new_game|{\"n\":0,\"room\":\"NR1\"}\n" + "inst-1|1|" + p.id +
            "|match_ended|{\"n\":1,\"room\":\"NR1\"}\n" + "inst-1|2|" + p.id +
            "|new_game|{\"n\":2,\"room\":\"NR1\"}\n" + "inst-1|3|" + p.id +
            "|match_ended|{\"n\":3,\"room\":\"NR1\"}\n" + "inst-1|4|" + p.id +
            "|new_game|{\"n\":4,\"room\":\"NR1\"}\n" +
            "inst-2|0||new_game|{\"n\":0,\"room\":\"NR1\"}\n");
}

TEST_F(WebApiTest, PrivacyRemoteConfigAndDeviceId) {
    auto r = Get("privacy_policy.php?lang=sc");
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "简体隐私政策");
    EXPECT_EQ(r->get_header_value("Content-Type"), "text/plain; charset=utf-8");
    // There is no "vi" text, so the "tc" one is served. The next line differs: a value that is not
    // a language at all gets 400 and no fallback.
    EXPECT_EQ(Get("privacy_policy.php?lang=vi")->body, "繁體隱私政策");
    EXPECT_EQ(Get("privacy_policy.php?lang=../../etc/passwd")->status, 400);

    json config = Body(Get("remote_config.php"));
    EXPECT_EQ(config["values"], json({{"daily_reward_video", "150"}, {"fb_control", "1"}}));
    // A time written as "YYYY-MM-DD HH:MM:SS" has 19 characters; only the length is checked, as
    // the value changes with each run.
    EXPECT_EQ(config["time"].get<std::string>().size(), 19u);

    Player p = NewPlayer();
    r = Post("update_device_id.php", {{"pid", p.id}, {"did", "device-42"}, {"token", p.token}});
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "1");
    Db db(server.DbPath());
    EXPECT_EQ(db.Rows("SELECT device_id FROM accounts WHERE player_id = '" + p.id + "'"),
              "device-42\n");
}

// Every endpoint against what a hostile client sends: each gets its clear error status,
// and the database is the same afterwards.
TEST_F(WebApiTest, HostileInputGetsAClearErrorAndChangesNothing) {
    // The first player is the one whose data is aimed at, the second the one who sends with a
    // valid token of its own. Handing out photo number 1 writes to the database, so it must happen
    // before the state is recorded; the upload cases then use that number.
    Player victim = NewPlayer(), attacker = NewPlayer();
    ASSERT_EQ(Post("get_photo.php", {{"pid", attacker.id}, {"token", attacker.token}})->status,
              200);
    Db db(server.DbPath());
    const std::string before = db.State();

    // Keeps a genuine expiry and replaces only the part after the dot with 64 letters, so the
    // token has the right shape and is not expired. It can be refused only for what follows the
    // dot.
    const std::string forged =
        attacker.token.substr(0, attacker.token.find('.') + 1) + std::string(64, 'a');
    const std::string big(20000, 'x');
    struct Case {
        const char* what;
        std::string path;
        httplib::Params form;  // empty: GET
        int status;
    };
    // Each case breaks one thing and expects the status for it: 401 without a token, 403 for a
    // token that does not fit the account, 400 for a malformed field and 413 for a body that is
    // too large. Where a refusal concerns a field, the rest of the form is valid.
    const std::vector<Case> cases = {
        {"device id without token",
         "update_device_id.php",
         {{"pid", victim.id}, {"did", "x"}},
         401},
        {"device id, another's token",
         "update_device_id.php",
         {{"pid", victim.id}, {"did", "x"}, {"token", attacker.token}},
         403},
        {"device id, forged token",
         "update_device_id.php",
         {{"pid", victim.id}, {"did", "x"}, {"token", forged}},
         403},
        {"device id too long",
         "update_device_id.php",
         {{"pid", attacker.id}, {"did", std::string(129, 'd')}, {"token", attacker.token}},
         400},
        {"device id missing",
         "update_device_id.php",
         {{"pid", attacker.id}, {"token", attacker.token}},
         400},
        {"form too large",
         "update_device_id.php",
         {{"pid", attacker.id}, {"did", big}, {"token", attacker.token}},
         413},
        {"rename another",
         "update_pinfo.php",
         {{"pid", victim.id}, {"name", "Owned"}, {"gender", "M"}, {"token", attacker.token}},
         403},
        {"rename without token",
         "update_pinfo.php",
         {{"pid", victim.id}, {"name", "Owned"}, {"gender", "M"}},
         401},
        {"SQL in pid",
         "update_pinfo.php",
         {{"pid", victim.id + " OR 1=1"},
          {"name", "Owned"},
          {"gender", "M"},
          {"token", attacker.token}},
         400},
        {"SQL in name",
         "update_pinfo.php",
         {{"pid", attacker.id},
          {"name", "x'; DROP TABLE accounts;--"},
          {"gender", "M"},
          {"token", attacker.token}},
         400},
        {"name too long",
         "update_pinfo.php",
         {{"pid", attacker.id},
          {"name", std::string(16, 'n')},
          {"gender", "M"},
          {"token", attacker.token}},
         400},
        {"reserved name",
         "update_pinfo.php",
         {{"pid", attacker.id}, {"name", "Admin"}, {"gender", "M"}, {"token", attacker.token}},
         400},
        {"bad gender",
         "update_pinfo.php",
         {{"pid", attacker.id}, {"name", "Fine"}, {"gender", "X"}, {"token", attacker.token}},
         400},
        {"name missing",
         "update_pinfo.php",
         {{"pid", attacker.id}, {"gender", "M"}, {"token", attacker.token}},
         400},
        {"pid twice",
         "update_pinfo.php",
         {{"pid", attacker.id},
          {"pid", victim.id},
          {"name", "Fine"},
          {"gender", "M"},
          {"token", attacker.token}},
         400},
        {"photo number for another",
         "get_photo.php",
         {{"pid", victim.id}, {"token", attacker.token}},
         403},
        {"photo number, no token", "get_photo.php", {{"pid", victim.id}}, 401},
        {"photo number, no account",
         "get_photo.php",
         {{"pid", "99999999"}, {"token", attacker.token}},
         403},
        {"bind without social proof",
         "bind_social_account.php",
         {{"opid", attacker.id},
          {"token", attacker.token},
          {"sid", "bob"},
          {"st", "F"},
          {"stoken", forged},
          {"name", "Bob"}},
         403},
        {"bind, another's account",
         "bind_social_account.php",
         {{"opid", victim.id},
          {"token", attacker.token},
          {"sid", "bob"},
          {"st", "F"},
          {"stoken", forged},
          {"name", "Bob"}},
         403},
        {"bind Apple",
         "bind_social_account.php",
         {{"opid", attacker.id},
          {"token", attacker.token},
          {"sid", "bob"},
          {"st", "A"},
          {"stoken", forged},
          {"name", "Bob"}},
         400},
        {"bind, name too long",
         "bind_social_account.php",
         {{"opid", attacker.id},
          {"token", attacker.token},
          {"sid", "bob"},
          {"st", "F"},
          {"stoken", forged},
          {"name", std::string(46, 'b')}},
         400},
        {"bind, bad sid",
         "bind_social_account.php",
         {{"opid", attacker.id},
          {"token", attacker.token},
          {"sid", "../bob"},
          {"st", "F"},
          {"stoken", forged},
          {"name", "Bob"}},
         400},
        {"social sign-in, bad sid", "social/signin.php", {{"sid", "bob'; --"}}, 400},
        {"save photo as a form",
         "save_photo.php",
         {{"pid", attacker.id}, {"npid", "1"}, {"token", attacker.token}},
         400},
        {"ranking, unknown board", "get_rank_list.php?s=0&t=xx", {}, 400},
        {"ranking, SQL board",
         "get_rank_list.php?s=0&t=co%27%3B%20DROP%20TABLE%20accounts",
         {},
         400},
        {"ranking, bad start", "get_rank_list.php?s=-1&t=co", {}, 400},
        {"ranking, missing type", "get_rank_list.php?s=0", {}, 400},
        {"own rank, SQL id", "get_my_rank_coin.php?i=1%20OR%201%3D1&c=1", {}, 400},
        {"own rank, bad balance", "get_my_rank_coin.php?i=100001&c=lots", {}, 400},
        {"privacy, no language", "privacy_policy.php", {}, 400},
        {"photo path trick", "photo/..%2F..%2Fhanvel.db.png", {}, 400},
        {"photo of the default picture", "photo/avatar_red.png", {}, 400},
        {"photo never uploaded", "photo/" + victim.id + "_1.png", {}, 404},
        {"unknown endpoint", "drop_tables.php", {}, 404},
        {"wrong method", "update_pinfo.php", {}, 405},
    };
    for (const Case& c : cases) {
        // An empty form selects GET. This is also how the last case reaches a POST endpoint with
        // the wrong method.
        auto r = c.form.empty() ? Get(c.path) : Post(c.path, c.form);
        ASSERT_TRUE(r) << c.what;
        EXPECT_EQ(r->status, c.status) << c.what << ": " << r->body;
        json b = Body(r);
        // The order of the checks matters: indexing with a key throws on a value that is neither
        // an object nor null, so is_object has to come first.
        EXPECT_TRUE(b.is_object() && b["error"].is_string() && !b["error"].empty()) << c.what;
        // A refused rename must carry "updated" as well as the error. The GET case is left out, as
        // it is refused for its method.
        if (c.path == "update_pinfo.php" && !c.form.empty()) {
            EXPECT_EQ(b["updated"], "0") << c.what;
        }
    }

    // Uploads: not an image, a decompression bomb, a huge file, another's account, a number
    // never handed out.
    struct Upload {
        const char* what;
        const Player* as;
        const std::string* token;
        std::string npid;
        std::string bytes;
        int status;
    };
    // The statuses separate the reasons: 415 for bytes that are no readable image, 422 for a
    // picture of 60000 by 60000, 413 for 2 MiB against the limit of 512 KiB, 409 for a number not
    // handed out and 400 for one that is not a number.
    const std::vector<Upload> uploads = {
        {"not an image", &attacker, &attacker.token, "1", "<?php system($_GET['c']); ?>", 415},
        {"HTML named .png", &attacker, &attacker.token, "1", "<html><script>alert(1)</script>",
         415},
        {"decompression bomb", &attacker, &attacker.token, "1",
         testing_support::MakePngBomb(60000, 60000), 422},
        {"truncated PNG", &attacker, &attacker.token, "1",
         testing_support::MakePng(300, 300).substr(0, 200), 415},
        {"huge upload", &attacker, &attacker.token, "1", std::string(2 << 20, '\x89'), 413},
        {"another's account", &victim, &attacker.token, "1", testing_support::MakePng(40, 40), 403},
        {"number never handed out", &attacker, &attacker.token, "7",
         testing_support::MakePng(40, 40), 409},
        {"number not a number", &attacker, &attacker.token, "1 OR 1=1",
         testing_support::MakePng(40, 40), 400},
    };
    for (const Upload& u : uploads) {
        httplib::MultipartFormDataItems items = {{"photo", u.bytes, "x.png", "image/png"},
                                                 {"pid", u.as->id, "", ""},
                                                 {"npid", u.npid, "", ""},
                                                 {"token", *u.token, "", ""}};
        auto r = http->Post("/hanvel/save_photo.php", items);
        ASSERT_TRUE(r) << u.what;
        EXPECT_EQ(r->status, u.status) << u.what << ": " << r->body;
    }

    // Events: bad JSON, a batch with one bad event, another's player, too many, compressed.
    auto events = [&](const std::string& body, const char* type = "application/json") {
        return http->Post("/hanvel/track_events.php", body, type);
    };
    // Valid on its own, so that a batch containing it can be refused only for the other part. Put
    // in twice it repeats number 1, which is an error within one batch, unlike the same number in
    // a resent batch.
    json good = {{"seq", 1}, {"name", "new_game"}};
    struct EventCase {
        const char* what;
        std::string body;
        int status;
    };
    // Well-formed events with rising numbers, so 101 of them can be refused only for their count.
    json many = json::array();
    for (int i = 0; i < 101; ++i) many.push_back({{"seq", i}, {"name", "x"}});
    // One bad event refuses the whole batch: the good event next to it must not be stored either,
    // which the final state comparison would show.
    for (const EventCase& e : std::vector<EventCase>{
             {"not JSON", "{\"iid\": ", 400},
             {"no installation", json({{"events", {good}}}).dump(), 400},
             {"one bad name",
              json({{"iid", "i"}, {"events", {good, {{"seq", 2}, {"name", "a b"}}}}}).dump(), 400},
             {"seq going back", json({{"iid", "i"}, {"events", {good, good}}}).dump(), 400},
             {"nested params",
              json({{"iid", "i"},
                    {"events", {{{"seq", 1}, {"name", "x"}, {"params", {{"p", {{"q", 1}}}}}}}}})
                  .dump(),
              400},
             {"another's player",
              json(
                  {{"iid", "i"}, {"pid", victim.id}, {"token", attacker.token}, {"events", {good}}})
                  .dump(),
              403},
             {"too many events", json({{"iid", "i"}, {"events", many}}).dump(), 400},
             {"too large",
              json({{"iid", "i"}, {"events", {good}}, {"pad", std::string(70000, 'p')}}).dump(),
              413},
         })
        EXPECT_EQ(events(e.body)->status, e.status) << e.what;
    httplib::Headers gzip = {{"Content-Encoding", "gzip"}};
    // The length is given because the body is raw bytes and not a text. Compressed content gets
    // 415, where a body that is not JSON gets 400.
    EXPECT_EQ(
        http->Post("/hanvel/track_events.php", gzip, "\x1f\x8b", 2, "application/json")->status,
        415);

    // Path tricks a client library would tidy away, sent as raw bytes.
    for (const char* path : {"/hanvel/photo/../../etc/passwd", "/hanvel/photo/../hanvel.db",
                             "/hanvel/photo/%2e%2e/%2e%2e/hanvel.db.png"}) {
        std::string answer = Raw(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
        // A search from the end limited to position 0 can match only at the start, so this tests
        // that the answer begins with the 400 status line.
        EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << path << ": " << answer.substr(0, 60);
    }

    // One comparison covers all the requests above. If it fails, some request changed a table
    // although its status may have been right, and the case has to be found by narrowing the
    // lists.
    EXPECT_EQ(db.State(), before);
}

// With a certificate and key the web port speaks HTTPS with them, like the game port, and
// plain HTTP on it gets no answer.
TEST(WebApiTlsTest, TheWebPortUsesTheServersCertificate) {
    std::string dir = testing_support::MakeTempDir("webtls");
    // Makes a self-signed certificate valid for one day, so the openssl program must be on the
    // path. The alternative names matter: the client below checks the host name it connects to,
    // localhost, against them.
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost "
        "-addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout '" +
        dir + "/server.key' -out '" + dir + "/server.crt' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    TestServer server(json::object(),
                      {"--cert", dir + "/server.crt", "--key", dir + "/server.key"});
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_NE(server.Log().find("(HTTPS)"), std::string::npos);

    httplib::SSLClient tls("localhost", server.HttpPort());
    // The certificate is self-signed and so serves as its own authority. With verification on, a
    // successful request proves that the server presented this very certificate.
    tls.set_ca_cert_path((dir + "/server.crt").c_str());
    tls.enable_server_certificate_verification(true);
    auto r = tls.Get("/hanvel/get_info.php?dev=A&ver=39&lan=sc");
    ASSERT_TRUE(r) << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);

    httplib::Client plain("127.0.0.1", server.HttpPort());
    // A short limit, because the TLS port may just stay silent towards plain HTTP.
    plain.set_read_timeout(2, 0);
    auto refused = plain.Get("/hanvel/get_info.php?dev=A&ver=39&lan=sc");
    // Either no answer or an answer other than 200 will do; what matters is that the request is
    // not served without TLS.
    EXPECT_TRUE(!refused || refused->status != 200);
    std::filesystem::remove_all(dir);
}

// Web settings that break a rule stop the server at start with a message naming them.
TEST(WebApiSettingsTest, BadWebSettingsStopTheStart) {
    struct Case {
        json web;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{{"threads", 0}}, "web.threads"},
             {{{"tokenKey", "short"}}, "web.tokenKey"},
             {{{"socialKey", "short"}}, "web.socialKey"},
             {{{"rankListSize", 5000}}, "web.rankRefreshSeconds, rankListSize"},
             {{{"maxPhotoSide", 10}}, "web.maxPhotoBytes"},
             {{{"latestVersionCode", "39"}}, "web.latestVersionCode has the wrong type"},
             {{{"news", {{"title", {{"tc", 5}}}}}}, "web.news.title.tc must be a text"},
             {{{"remoteConfig", {{"k", 1}}}}, "web.remoteConfig.k must be a text"},
         }) {
        TestServer server(json{{"web", c.web}});
        EXPECT_FALSE(server.Start()) << c.web.dump();
        // The reason is looked for in the server's log, since Start itself reports only success or
        // failure.
        EXPECT_NE(server.Log().find(c.message), std::string::npos)
            << c.web.dump() << ": " << server.Log();
    }
}

}  // namespace
