// The prepared statements a connection keeps for reuse, on a real SQLite file: a kept
// statement comes back unbound, ends its read when handed back, and a second user of the
// same text at the same time gets a statement of its own.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "server/sqlite_statement.h"

namespace {

using server::Statement;
using server::StatementCache;

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("hanvel-stmt-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                   .string();
        Remove();
        std::string error;
        writer = server::OpenDatabase(
            path, "test ",
            [](sqlite3* db, std::string& why) {
                return server::Exec(db,
                                    "CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                                    "INSERT INTO t VALUES (1, 'one'), (2, 'two');",
                                    why);
            },
            error);
        ASSERT_TRUE(writer) << error;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_busy_timeout(writer, 0);  // a checkpoint that must wait says so at once
    }
    void TearDown() override {
        sqlite3_close(reader);
        sqlite3_close(writer);
        Remove();
    }
    void Remove() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
    // Moves the whole log into the file and empties it: refused while a read is open.
    bool TruncatingCheckpointSucceeds() {
        int logPages = -1, done = -1;
        int rc = sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages,
                                           &done);
        return rc == SQLITE_OK && logPages == 0;
    }

    std::string path;
    sqlite3* writer = nullptr;
    sqlite3* reader = nullptr;
};

const char* kByKey = "SELECT v FROM t WHERE k = ?1";

TEST_F(StatementCacheTest, AKeptStatementComesBackUnboundAndHoldsNoRead) {
    StatementCache cache(reader);
    sqlite3_stmt* first = nullptr;
    {
        Statement s(cache, kByKey);
        ASSERT_TRUE(s.Ok());
        s.Bind(1, int64_t(1));
        // A row read and the statement left there: its read is still open.
        ASSERT_EQ(s.Step(), SQLITE_ROW);
        EXPECT_EQ(s.Text(0), "one");
        first = s.Raw();
        std::string error;
        ASSERT_TRUE(server::Exec(writer, "INSERT INTO t VALUES (3, 'three')", error)) << error;
        EXPECT_FALSE(TruncatingCheckpointSucceeds()) << "the open read should hold the log";
    }
    EXPECT_EQ(cache.Kept(), 1u);
    // Handed back: the read is over, so the log can be emptied.
    EXPECT_TRUE(TruncatingCheckpointSucceeds());
    {
        Statement s(cache, kByKey);
        EXPECT_EQ(s.Raw(), first) << "prepared once, used again";
        // No value bound this time: the key is NULL, not the 1 of the last use.
        EXPECT_EQ(s.Step(), SQLITE_DONE);
    }
    {
        Statement s(cache, kByKey);
        s.Bind(1, int64_t(3));
        ASSERT_EQ(s.Step(), SQLITE_ROW);
        EXPECT_EQ(s.Text(0), "three") << "a kept statement reads what was written since";
    }
    EXPECT_EQ(cache.Kept(), 1u);
}

TEST_F(StatementCacheTest, TwoUsersOfOneTextAtOnceGetTwoStatements) {
    StatementCache cache(reader);
    {
        Statement a(cache, kByKey);
        Statement b(cache, kByKey);
        ASSERT_TRUE(a.Ok() && b.Ok());
        EXPECT_NE(a.Raw(), b.Raw());
        a.Bind(1, int64_t(1));
        b.Bind(1, int64_t(2));
        ASSERT_EQ(a.Step(), SQLITE_ROW);
        ASSERT_EQ(b.Step(), SQLITE_ROW);
        EXPECT_EQ(a.Text(0), "one");
        EXPECT_EQ(b.Text(0), "two");
    }
    EXPECT_EQ(cache.Kept(), 2u);
}

TEST_F(StatementCacheTest, TextThatDoesNotPrepareFailsClearlyAndIsNotKept) {
    StatementCache cache(writer);
    {
        Statement s(cache, "SELEC v FROM t");
        EXPECT_FALSE(s.Ok());
        EXPECT_EQ(s.Step(), SQLITE_ERROR);
    }
    std::string error;
    EXPECT_FALSE(server::Exec(cache, "SELECT v FROM nowhere", error));
    EXPECT_NE(error.find("no such table"), std::string::npos) << error;
    EXPECT_EQ(cache.Kept(), 0u);
}

TEST_F(StatementCacheTest, TransactionsThroughTheCacheCommitOrLeaveNothing) {
    StatementCache cache(writer);
    auto count = [&] {
        Statement s(cache, "SELECT COUNT(*) FROM t");
        s.Step();
        return s.Int(0);
    };
    for (int round = 0; round < 2; ++round) {  // the second round runs on kept statements
        SCOPED_TRACE(round);
        const int64_t before = count();
        {
            server::Transaction t(cache);
            ASSERT_TRUE(t.Open());
            Statement ins(cache, "INSERT INTO t (v) VALUES (?1)");
            ins.Bind(1, std::string("dropped"));
            ASSERT_EQ(ins.Step(), SQLITE_DONE);
        }  // not committed: rolled back
        EXPECT_EQ(count(), before);
        {
            server::Transaction t(cache);
            ASSERT_TRUE(t.Open());
            Statement ins(cache, "INSERT INTO t (v) VALUES (?1)");
            ins.Bind(1, std::string("kept"));
            ASSERT_EQ(ins.Step(), SQLITE_DONE);
            EXPECT_TRUE(t.Commit());
        }
        EXPECT_EQ(count(), before + 1);
    }
}

}  // namespace
