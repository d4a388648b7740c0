#pragma once
// The transposition table: what earlier searches learned about a position (best move,
// score and its kind of bound, depth), addressed by the search board's key. Two entries
// per bucket: one kept by depth, one always replaced.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/engine_types.h"

namespace engine {

enum class Bound : std::uint8_t { None = 0, Upper = 1, Lower = 2, Exact = 3 };

struct TtEntry {
    std::uint64_t key = 0;
    std::int16_t score = 0;
    std::uint16_t move = 0;
    std::int8_t depth = 0;
    Bound bound = Bound::None;
    std::uint8_t generation = 0;
};

class TranspositionTable {
public:
    explicit TranspositionTable(std::size_t megabytes = 16) { Resize(megabytes); }
    void Resize(std::size_t megabytes);
    void Clear();
    // A new search: entries of older searches may be replaced first.
    void NewSearch() { ++generation_; }

    // Mate scores are stored relative to the node (ply), so they stay true at any depth.
    bool Probe(std::uint64_t key, int ply, TtEntry& out) const;
    // Starts loading the key's bucket into the cache before it is probed.
    void Prefetch(std::uint64_t key) const { __builtin_prefetch(&buckets_[key & mask_]); }
    void Store(std::uint64_t key, int ply, int depth, Score score, Bound bound, EngineMove move);

private:
    struct Bucket {
        TtEntry deep;
        TtEntry recent;
    };
    struct Free {
        void operator()(Bucket* b) const { std::free(b); }
    };
    // Allocated on 2 MB boundaries and marked for huge pages: nearly every probe misses the
    // cache, and with small pages most also miss the address translation cache.
    std::unique_ptr<Bucket[], Free> buckets_;
    std::uint64_t mask_ = 0;
    std::uint8_t generation_ = 0;
};

}  // namespace engine
