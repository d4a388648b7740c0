// A writer killed at any moment leaves a readable file: the old contents or the new.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "platform/save_file.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

constexpr const char* kCoins = "savedata1.txt?tag=cns";
constexpr const char* kName = "savedata1.txt?tag=nn";
constexpr const char* kSecret = "savedata1.txt?tag=pwd&encrypt=true";

// Writes forever: the coin count goes up by one per round, with a text whose length
// changes every time so the file size keeps moving.
[[noreturn]] void WriteForever(const std::filesystem::path& dir, std::int64_t from) {
    // The store is built here, in the child after the fork, so the parent's process never holds a
    // copy of it.
    SaveStore store(dir);
    for (std::int64_t i = from;; ++i) {
        store.Save(kCoins, SaveValue(i));
        // The length runs from 0 to 96 and then starts again: round 97 writes an empty name, round
        // 98 one letter.
        store.Save(kName, SaveValue(std::string(static_cast<size_t>(i % 97), 'n')));
        store.Save(kSecret, SaveValue("secret-" + std::to_string(i)));
    }
}

TEST(SaveCrash, KilledWriterAlwaysLeavesAReadableFile) {
    testing_support::TempDir dir;
    std::mt19937 random(12345);
    std::int64_t last = -1;
    int found = 0;
    constexpr int kRounds = 40;
    for (int round = 0; round < kRounds; ++round) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // WriteForever never returns, so the child cannot fall through into the parent's checks.
        // With last at -1 the first child counts from 0.
        if (child == 0) WriteForever(dir.Path(), last + 1);
        // The wait is between 2000 and 21999 microseconds, so the kill lands at a different point
        // of the write cycle from round to round.
        std::this_thread::sleep_for(std::chrono::microseconds(2000 + random() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that had ended by itself would not count as signalled. Having been waited for,
        // it is gone before the reader opens the file.
        ASSERT_TRUE(WIFSIGNALED(status));

        // Refuse keeps the reader from moving a bad file aside, so a failure is seen on the file
        // as the killed writer left it.
        SaveStore reader(dir.Path(), SaveStore::OnUnreadable::Refuse);
        SaveError check = reader.CheckFile("savedata1.txt");
        ASSERT_TRUE(check.Ok()) << "round " << round << ": " << check.message;
        SaveValue coins;
        SaveError error = reader.Load(kCoins, SaveType::Long, coins);
        if (error.status == SaveStatus::Missing) continue;  // killed before the first write
        ASSERT_TRUE(error.Ok()) << error.message;
        std::int64_t now = std::get<std::int64_t>(coins);
        // Equal is allowed: a child killed before its first coin write leaves the count of the
        // round before.
        EXPECT_GE(now, last) << "a later file never holds an older value";
        SaveValue secret;
        // A kill between the first coin write and the first sealed one leaves no secret yet. Once
        // the entry exists, it has to open.
        if (reader.Exists(kSecret)) {
            ASSERT_TRUE(reader.Load(kSecret, SaveType::Text, secret).Ok());
        }
        last = now;
        ++found;
    }
    // Rounds without coins skip the checks above, so a writer that never wrote would pass without
    // this floor of 21 rounds out of 40.
    EXPECT_GT(found, kRounds / 2) << "the writer should get some writes done";
    EXPECT_EQ(testing_support::CountFiles(dir.Path(), "savedata1.txt.unreadable-"), 0);
}

TEST(SaveCrash, TwoProcessesWritingAtOnceLoseNothing) {
    testing_support::TempDir dir;
    constexpr int kWrites = 30;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            SaveStore store(dir.Path());
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                std::string tag = std::string(1, static_cast<char>('a' + c)) + std::to_string(i);
                // The tags a0 to a29 and b0 to b29 never collide, so a missing one means that one
                // process wrote over the other's work. Save stands before "&& ok" so that it still
                // runs after an earlier failure.
                ok = store.Save("savedata1.txt?tag=" + tag, SaveValue(std::int32_t{i})).Ok() && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<SaveEntryInfo> entries;
    ASSERT_TRUE(SaveStore(dir.Path()).List("savedata1.txt", entries).Ok());
    EXPECT_EQ(entries.size(), 2u * kWrites) << "every write of both processes is kept";
}

}  // namespace
}  // namespace platform
