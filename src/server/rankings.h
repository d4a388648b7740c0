#pragma once
// The four leader boards, recomputed from the accounts and match records every
// rankRefreshSeconds on a thread of their own. Requests read the last computed boards,
// already written as JSON, so a ranking request costs no database work.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct sqlite3;

namespace server {

enum class Board { Coins, Today, AllTime, WinRate };
constexpr int kBoardCount = 4;

// "co", "day", "all", "wr"; false for anything else.
bool ParseBoard(const std::string& type, Board& board);

struct RankEntry {
    std::string playerId, nickname;
    int64_t wins = 0, draws = 0, losses = 0, coins = 0;
    std::string photoId;  // so that a board can show each player's photo
};

struct RankSnapshot {
    std::vector<RankEntry> boards[kBoardCount];         // best first, at most listSize each
    std::string json[kBoardCount];                      // each board as the answer to "s" = 0
    std::unordered_map<std::string, int64_t> coinRank;  // every ranked account, 1 the best
    double refreshMs = 0;
};

struct RankRules {
    int listSize = 50;
    int minGamesForWinRate = 10;
};

// Computes the boards from the database as it stands; null when a query fails.
std::shared_ptr<const RankSnapshot> ComputeRankings(sqlite3* db, const RankRules& rules);

// The JSON answer for a board from place `start` on.
std::string BoardJson(const std::vector<RankEntry>& entries, size_t start);

class Rankings {
public:
    Rankings(sqlite3* readDb, RankRules rules, int refreshSeconds);
    ~Rankings();

    void Start();  // computes once now, then every refreshSeconds
    void Stop();

    // The boards of the last refresh (empty boards before the first).
    std::shared_ptr<const RankSnapshot> Current() const;

private:
    void Run();
    void Refresh();

    sqlite3* db_;
    RankRules rules_;
    int refreshSeconds_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::shared_ptr<const RankSnapshot> current_;
    std::thread thread_;
};

}  // namespace server
