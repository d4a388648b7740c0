#pragma once
// The one thread that writes matches to SQLite, so no room's strand ever waits on the
// file: rooms hand it the match that started and the match that ended, and it writes
// what has queued up meanwhile in one transaction (server/settlement_store.h). The
// settlement's result goes to the caller's callback on this thread once it is committed;
// the room posts it back to its own strand from there.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "server/settlement_store.h"

namespace server {

class SettlementWriter {
public:
    // Called on the writer's thread: the settlement, or nothing when it was not written.
    using Done = std::function<void(std::optional<SettledMatch>)>;

    // gather: how long the thread lets writes queue up after the first one before it
    // writes them in one transaction (group commit); zero writes each batch at once.
    explicit SettlementWriter(std::unique_ptr<SettlementStore> store,
                              std::chrono::milliseconds gather = kGather);
    ~SettlementWriter();
    SettlementWriter(const SettlementWriter&) = delete;
    SettlementWriter& operator=(const SettlementWriter&) = delete;

    // Any thread. The pending row of a match that started.
    void Started(const MatchRecord& match);
    // Any thread. Settles an ended match; `done` runs once it is committed (or failed).
    void Ended(const MatchRecord& match, const MatchZone& zone, Done done);
    // Writes what is queued, then ends the thread; later calls write nothing.
    void Stop();

    // Writes in one transaction at most; a burst of endings shares the commits.
    static constexpr size_t kMaxBatch = 128;
    // A commit costs about as much as the settlement it holds: at hundreds of matches a
    // second, 5 ms of gathering puts several in each. The players' "rsl" waits that much
    // longer, which no one sees behind the end of the match.
    static constexpr std::chrono::milliseconds kGather{5};

private:
    struct Item {
        MatchWrite write;
        Done done;
    };
    void Run();
    void WriteBatch(std::deque<Item>& batch);

    std::unique_ptr<SettlementStore> store_;
    const std::chrono::milliseconds gather_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Item> queue_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace server
