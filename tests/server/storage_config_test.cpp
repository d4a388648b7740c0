// Settings validation and the SQLite storage, in-process, on real files.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "server/admin.h"
#include "server/config.h"
#include "server/secret_hash.h"
#include "server/sqlite_storage.h"
#include "support/test_server.h"

namespace {

using server::ServerConfig;

// Each case starts from a default ServerConfig, applies one change and passes the result to
// ValidateConfig, so an error can only come from that change. The defaults themselves must pass: a
// new setting with an invalid default would make the other cases fail for the wrong reason.
TEST(ConfigTest, ValidationNamesWhatIsWrong) {
    struct Case {
        const char* name;
        void (*change)(ServerConfig&);
        const char* message;  // empty: valid
    };
    // A zone is nine fields split by '#'; the first broken case leaves one out and expects "not
    // 9". In the repeated-code case the two zones differ in their first field and share only NR1,
    // so nothing else in them can be refused.
    const Case cases[] = {
        {"defaults", [](ServerConfig&) {}, ""},
        {"eight fields", [](ServerConfig& c) { c.zones = {"1#NR1#a#b#100#50#N#T"}; }, "not 9"},
        {"coins not decimal", [](ServerConfig& c) { c.zones = {"1#NR1#a#b#lots#50#N#T#N"}; },
         "decimal"},
        {"unknown kind", [](ServerConfig& c) { c.zones = {"1#NR1#a#b#100#50#Q#T#N"}; }, "kind"},
        {"code twice",
         [](ServerConfig& c) {
             c.zones = {"1#NR1#a#b#1#1#N#T#N", "2#NR1#a#b#1#1#N#T#N"};
         },
         "twice"},
        {"six ratios", [](ServerConfig& c) { c.betRatios = "1,2,2,2,1,1"; }, "seven"},
        {"ratio zero", [](ServerConfig& c) { c.betRatios = "1,2,2,0,1,1,1"; }, "positive"},
        {"certificate alone", [](ServerConfig& c) { c.certFile = "a.pem"; }, "both"},
        {"public plain TCP", [](ServerConfig& c) { c.bind = "0.0.0.0"; }, "--insecure"},
        {"public with insecure", [](ServerConfig& c) { c.bind = "0.0.0.0", c.insecure = true; },
         ""},
        {"not an address", [](ServerConfig& c) { c.bind = "localhost"; }, "not an IP"},
        {"no idle timeout", [](ServerConfig& c) { c.limits.idleTimeoutSeconds = 0; }, "limit"},
        {"hash memory too small", [](ServerConfig& c) { c.account.hashMemLimit = 1024; },
         "hashing"},
    };
    for (const Case& c : cases) {
        ServerConfig config;
        c.change(config);
        std::string error;
        bool ok = server::ValidateConfig(config, error);
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(ok) << c.name << ": " << error;
        } else {
            EXPECT_FALSE(ok) << c.name;
            // Only a fragment of the error is matched: the wording around it is free to change,
            // the fragment is not.
            EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        }
    }
}

// LoadConfig runs on real files in a fresh directory: one good file to show how it merges over the
// defaults, then broken ones to show that the message names the key, with its full dotted path
// when it is nested.
TEST(ConfigTest, FileOverridesDefaultsAndBadFilesAreRefused) {
    std::string dir = testing_support::MakeTempDir("config");
    // The temporary stream is destroyed at the end of its statement, which flushes and closes the
    // file before its path is handed to LoadConfig. Writing bad.json again truncates it, so no
    // text of the previous case is left over.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    };
    ServerConfig c;
    std::string error;
    ASSERT_TRUE(server::LoadConfig(write("ok.json", R"({"port": 7000, "limits": {"maxUsers": 5}})"),
                                   c, error))
        << error;
    EXPECT_EQ(c.port, 7000);
    EXPECT_EQ(c.limits.maxUsers, 5);
    EXPECT_EQ(c.limits.maxRooms, 20000);  // untouched keys keep their defaults

    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"{\"port\": \"high\"}", "port has the wrong type"},
        {"{\"limits\": {\"maxUsers\": true}}", "limits.maxUsers has the wrong type"},
        {"{\"limits\": 3}", "limits must be an object"},
        {"[1, 2]", "one JSON object"},
        {"{\"port\": 70", "not JSON"},
    };
    for (const Case& k : cases) {
        // A new config for each file, so a value taken from one file cannot carry over into the
        // next case.
        ServerConfig d;
        EXPECT_FALSE(server::LoadConfig(write("bad.json", k.text), d, error)) << k.text;
        EXPECT_NE(error.find(k.message), std::string::npos) << k.text << ": " << error;
    }
    EXPECT_FALSE(server::LoadConfig(dir + "/missing.json", c, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Gives each test an open store on a new h.db in a directory of its own. A test may reset storage
// and open the same path again, because the directory lives until TearDown.
class StorageTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = testing_support::MakeTempDir("storage");
        std::string error;
        storage = server::SqliteStorage::Open(dir + "/h.db", error);
        ASSERT_NE(storage, nullptr) << error;
    }
    void TearDown() override {
        // The store is closed first, so its database file is no longer open when the directory is
        // deleted.
        storage.reset();
        std::filesystem::remove_all(dir);
    }
    // CreateAccount fills in playerId on the object it is given, which is why the returned copy
    // can be used for lookups. The check is an EXPECT because gtest's ASSERT macros need a
    // function that returns void.
    server::Account NewAccount() {
        server::Account a;
        a.secretHash = *server::HashSecret("a-secret-of-twenty-chars", 1, 8192);
        a.coins = 1000;
        std::string error;
        EXPECT_TRUE(storage->CreateAccount(a, error)) << error;
        return a;
    }
    std::string dir;
    std::unique_ptr<server::SqliteStorage> storage;
};

// The exact ids hold only because the fixture's file is new: the first two accounts in it get
// 10000001 and 10000002, and 10000003 is still free for the failed lookup.
TEST_F(StorageTest, AccountsGetFreshIdsAndKeepTheirData) {
    auto a = NewAccount();
    auto b = NewAccount();
    // Eight decimal digits, the form the friend search takes.
    EXPECT_EQ(a.playerId, "10000001");
    EXPECT_EQ(b.playerId, "10000002");
    auto found = storage->FindAccount("10000001");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->coins, 1000);
    EXPECT_TRUE(server::VerifySecret(found->secretHash, "a-secret-of-twenty-chars"));
    EXPECT_FALSE(server::VerifySecret(found->secretHash, "a-secret-of-twenty-chart"));
    EXPECT_FALSE(storage->FindAccount("10000003"));
    EXPECT_FALSE(storage->FindAccount("10000001' OR '1'='1"));  // text is bound, never spliced

    // Reopening the file finds the same accounts.
    storage.reset();
    std::string error;
    storage = server::SqliteStorage::Open(dir + "/h.db", error);
    ASSERT_NE(storage, nullptr) << error;
    EXPECT_TRUE(storage->FindAccount("10000002"));
}

// A file from the days of 6-digit ids: its accounts keep their ids and data, and the
// accounts created in it now get 8-digit ids next to them.
TEST_F(StorageTest, SixDigitIdsOfAnOlderFileKeepWorking) {
    // Closes the store so that the plain connection below is the only one on the file. The tables
    // stay, since Open has already created them.
    storage.reset();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir + "/h.db").c_str(), &db), SQLITE_OK);
        for (const char* sql : {"INSERT INTO accounts (player_id, secret_hash, nickname, coins) "
                                "VALUES ('100001', 'h1', 'old one', 700)",
                                "INSERT INTO accounts (player_id, secret_hash, nickname, coins) "
                                "VALUES ('100002', 'h2', 'old two', 800)"})
            ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(db);
    }
    std::string error;
    storage = server::SqliteStorage::Open(dir + "/h.db", error);
    ASSERT_NE(storage, nullptr) << error;
    auto old = storage->FindAccount("100002");
    ASSERT_TRUE(old);
    EXPECT_EQ(old->nickname, "old two");
    EXPECT_EQ(old->coins, 800);
    auto fresh = NewAccount();
    // The numbering goes on from the rows already there: two old accounts are in the file, so the
    // new one is the third and gets 10000003, not 10000001.
    EXPECT_EQ(fresh.playerId, "10000003");
    EXPECT_EQ(storage->FindAccount("100001")->coins, 700);
    EXPECT_EQ(storage->FindAccount("10000003")->coins, 1000);
}

TEST_F(StorageTest, CoinsNeverGoBelowZeroAndAdminCommandsQueueInOrder) {
    auto a = NewAccount();
    // The balance stops at zero and no debt is remembered: 1000 - 5000 gives 0, and adding 250
    // then gives 250 rather than -3750.
    EXPECT_EQ(storage->AddCoins(a.playerId, -5000), 0);
    EXPECT_EQ(storage->AddCoins(a.playerId, 250), 250);
    EXPECT_FALSE(storage->AddCoins("nobody", 5));
    EXPECT_FALSE(storage->SetBanned("nobody", true));

    std::string out;
    EXPECT_EQ(server::RunAdmin(*storage, {"ban", a.playerId}, out), 0) << out;
    EXPECT_TRUE(storage->FindAccount(a.playerId)->banned);
    EXPECT_EQ(server::RunAdmin(*storage, {"moderator-message", "hello"}, out), 0) << out;
    // A refused command returns 2 and must queue nothing, so only the two accepted ones are
    // counted below. The ban shows up in the queue as a "kick".
    EXPECT_EQ(server::RunAdmin(*storage, {"maintenance", "maybe"}, out), 2);
    auto commands = storage->TakeAdminCommands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].command, "kick");
    EXPECT_EQ(commands[1].argument, "hello");
    // Taking the commands also removes them, so a second call finds none.
    EXPECT_TRUE(storage->TakeAdminCommands().empty());
}

// A room reads balances and accounts on its event loop. Another connection holding the
// file's write lock (the settlement writer in the middle of a batch) makes a write of this
// store wait; the reads, and an admin poll that finds nothing, must not wait behind it.
TEST_F(StorageTest, ReadsDoNotQueueBehindAWriteWaitingForTheFile) {
    auto a = NewAccount();
    std::string out;
    EXPECT_EQ(server::RunAdmin(*storage, {"moderator-message", "before"}, out), 0) << out;
    // Drains the queue before the lock is taken, so the later poll has nothing to remove and
    // therefore no reason to write.
    ASSERT_EQ(storage->TakeAdminCommands().size(), 1u);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/h.db").c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the first
    // write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    // The flag is atomic because both threads touch it while the writer runs; written is plain and
    // is read only after join.
    std::atomic<bool> writeDone{false};
    std::optional<int64_t> written;
    std::thread writer([&] {
        written = storage->AddCoins(a.playerId, 5);  // waits for the other's write lock
        writeDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the write is waiting now
    EXPECT_EQ(storage->GetCoins(a.playerId), 1000);
    auto found = storage->FindAccount(a.playerId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->coins, 1000);
    EXPECT_FALSE(storage->GetSetting("maintenance"));
    EXPECT_TRUE(storage->TakeAdminCommands().empty());
    // The reads above have all returned, and the flag still being false shows that they did so
    // while the write was waiting.
    EXPECT_FALSE(writeDone) << "a read waited for the write";

    // The lock goes: the waiting write lands once, and the reads see it.
    ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    writer.join();
    sqlite3_close(other);
    // 1000 + 5 = 1005: the delayed write was applied exactly once.
    EXPECT_EQ(written, 1005);
    EXPECT_EQ(storage->GetCoins(a.playerId), 1005);
    EXPECT_EQ(server::RunAdmin(*storage, {"moderator-message", "after"}, out), 0) << out;
    auto commands = storage->TakeAdminCommands();
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].argument, "after");
}

// Uses no fixture, since the 8192 bytes of junk must be in place before the first Open. Open has
// to return null, name the path in its error and leave every byte as it was.
TEST(StorageFileTest, ACorruptDatabaseIsRefusedAndLeftAlone) {
    std::string dir = testing_support::MakeTempDir("corrupt");
    std::string path = dir + "/h.db";
    std::string junk(8192, '\x5a');
    std::ofstream(path, std::ios::binary) << junk;
    std::string error;
    EXPECT_EQ(server::SqliteStorage::Open(path, error), nullptr);
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_EQ(testing_support::ReadFile(path), junk);  // not overwritten
    std::filesystem::remove_all(dir);
}

}  // namespace
