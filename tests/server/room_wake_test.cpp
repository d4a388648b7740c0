// A room's wake-up for its extension (the turn clock's deadlines): the last call decides
// when it comes, a later time replaces an earlier one, 0 calls it off, and it comes once.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "asio/io_context.hpp"
#include "asio/post.hpp"
#include "server/config.h"
#include "server/room.h"
#include "server/session.h"
#include "server/sqlite_storage.h"

namespace {

// The room owns its extension, so the times go into a vector that the test owns and can still read
// once the loop has run. That vector must outlive the room, as only a pointer to it is kept here.
struct WakeLog final : server::RoomExtension {
    std::vector<int64_t>* wakes;
    explicit WakeLog(std::vector<int64_t>* w) : wakes(w) {}
    void OnRequest(server::RoomContext&, const server::UserPtr&, std::string_view,
                   const wire::Object&) override {}
    void OnWake(server::RoomContext&) override { wakes->push_back(server::Session::NowMs()); }
};

TEST(RoomWakeTest, TheLastCallDecidesWhenTheRoomWakesAndItWakesOnce) {
    // The process id in the name keeps test runs going on at the same time from opening one
    // another's database.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("hanvel-wake-" + std::to_string(::getpid()) + ".db"))
                                 .string();
    std::string error;
    auto storage = server::SqliteStorage::Open(path, error);
    ASSERT_TRUE(storage) << error;
    server::ServerConfig config;
    server::Services services(*storage, config);

    // Times in ms after the calls. `wakes` is how many must come, and
    // not before `notBefore` ms; `before` is the bound a wake must beat (0: none).
    struct Case {
        const char* name;
        std::vector<int> calls;  // 0 calls the wake off
        size_t wakes;
        int notBefore;
        int before;
    } cases[] = {
        {"one wake", {150}, 1, 150, 0},
        {"a later time replaces an earlier one", {100, 400}, 1, 400, 0},
        {"an earlier time replaces a later one", {600, 100}, 1, 100, 600},
        {"called off", {100, 0}, 0, 0, 0},
        {"called off, then set later", {100, 0, 300}, 1, 300, 0},
        {"called off, then set earlier", {400, 0, 100}, 1, 100, 400},
        {"the same time twice", {150, 150}, 1, 150, 0},
        {"moved on again and again", {100, 150, 200, 250, 300}, 1, 300, 0},
    };
    // All rooms on one loop, so the cases run side by side.
    asio::io_context io;
    const size_t n = std::size(cases);
    // Both vectors get their full size here and must not grow later: each extension holds a
    // pointer to its own inner vector, and the posted handlers write to starts[i].
    std::vector<std::vector<int64_t>> wakes(n);
    std::vector<int64_t> starts(n);
    std::vector<std::shared_ptr<server::Room>> rooms;
    for (size_t i = 0; i < n; ++i) {
        auto room =
            std::make_shared<server::Room>(int32_t(i), server::RoomSettings{}, io.get_executor(),
                                           std::make_unique<WakeLog>(&wakes[i]), services);
        // Posting only queues the handler, which runs on the room's strand once the loop is
        // started below. The index and the room change with each round and are captured by value;
        // the rest outlives the loop and is captured by reference.
        asio::post(room->Strand(), [&, i, room] {
            starts[i] = server::Session::NowMs();
            // WakeAt takes a point in time, not a delay, so {100, 0, 300} becomes start + 100, a
            // plain 0, start + 300. The 0 must not be shifted by the start, or it would no longer
            // call the wake off.
            for (int at : cases[i].calls) room->WakeAt(at == 0 ? 0 : starts[i] + at);
        });
        rooms.push_back(room);
    }
    // Longer than the latest time in the table (600 ms), so a wake that should have been replaced
    // or called off would still come within the run and spoil the count.
    io.run_for(std::chrono::milliseconds(900));
    for (size_t i = 0; i < n; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        ASSERT_EQ(wakes[i].size(), c.wakes);
        if (wakes[i].empty()) continue;
        EXPECT_GE(wakes[i][0] - starts[i], c.notBefore);
        if (c.before) {
            EXPECT_LT(wakes[i][0] - starts[i], c.before);
        }
    }
    // Order matters: the rooms work with services built on the storage, so they go first, and the
    // storage is closed before its files are deleted. SQLite may keep the -wal and -shm files
    // beside the database.
    rooms.clear();
    storage.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

TEST(RoomWakeTest, AWakeSetInsideAWakeComesToo) {
    // The turn clock sets its next deadline from OnWake: the timer must take it.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("hanvel-wake2-" + std::to_string(::getpid()) + ".db"))
                                 .string();
    std::string error;
    auto storage = server::SqliteStorage::Open(path, error);
    ASSERT_TRUE(storage) << error;
    server::ServerConfig config;
    server::Services services(*storage, config);
    struct Again final : server::RoomExtension {
        std::vector<int64_t> wakes;
        void OnRequest(server::RoomContext&, const server::UserPtr&, std::string_view,
                       const wire::Object&) override {}
        void OnWake(server::RoomContext& room) override {
            wakes.push_back(server::Session::NowMs());
            // The bound ends the chain, so the count can be checked: the posted call brings the
            // first wake at about 50 ms, and the wakes themselves set those at about 150 and 250
            // ms.
            if (wakes.size() < 3) room.WakeAt(wakes.back() + 100);
        }
    };
    asio::io_context io;
    auto ext = std::make_unique<Again>();
    // Taken before the extension is moved into the room, and valid only while the room lives. The
    // checks below therefore come before room.reset().
    Again* again = ext.get();
    auto room = std::make_shared<server::Room>(1, server::RoomSettings{}, io.get_executor(),
                                               std::move(ext), services);
    asio::post(room->Strand(), [&] { room->WakeAt(server::Session::NowMs() + 50); });
    io.run_for(std::chrono::milliseconds(800));
    ASSERT_EQ(again->wakes.size(), 3u);
    EXPECT_GE(again->wakes[1] - again->wakes[0], 100);
    EXPECT_GE(again->wakes[2] - again->wakes[1], 100);
    room.reset();
    storage.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
}

}  // namespace
