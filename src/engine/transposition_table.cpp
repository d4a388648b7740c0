/*
 * Keeps search results in a power-of-two array of two-slot buckets, picked by the low bits of the
 * key; the full key stored in each entry tells apart positions that share a bucket. Store and
 * Probe shift mate scores by opposite amounts, so each must be given the ply of its own node.
 */
#include "engine/transposition_table.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace engine {

namespace {

// A mate score s stored at ply 5 is kept as s + 5; probed at ply 3 it returns as s + 2.
Score ToStored(Score s, int ply) {
    if (s > kMateBound) return s + ply;
    if (s < -kMateBound) return s - ply;
    return s;
}

Score FromStored(Score s, int ply) {
    if (s > kMateBound) return s - ply;
    if (s < -kMateBound) return s + ply;
    return s;
}

}  // namespace

void TranspositionTable::Resize(std::size_t megabytes) {
    // Must be a power of two for the mask: 16 MB of 32-byte buckets gives 524288.
    std::size_t count = 1;
    while (count * 2 * sizeof(Bucket) <= megabytes * 1024 * 1024) count *= 2;
    constexpr std::size_t kHugePage = 2 * 1024 * 1024;
    const std::size_t bytes = std::max(count * sizeof(Bucket), kHugePage);
    buckets_.reset(static_cast<Bucket*>(std::aligned_alloc(kHugePage, bytes)));
    if (!buckets_) throw std::bad_alloc();
    madvise(buckets_.get(), bytes, MADV_HUGEPAGE);  // a hint: small pages work too
    mask_ = count - 1;
    Clear();
}

void TranspositionTable::Clear() {
    std::fill(buckets_.get(), buckets_.get() + mask_ + 1, Bucket{});
}

bool TranspositionTable::Probe(std::uint64_t key, int ply, TtEntry& out) const {
    const Bucket& b = buckets_[key & mask_];
    for (const TtEntry* e : {&b.deep, &b.recent}) {
        // Empty slots hold key 0, so the bound is checked too.
        if (e->key == key && e->bound != Bound::None) {
            out = *e;
            out.score = static_cast<std::int16_t>(FromStored(e->score, ply));
            return true;
        }
    }
    return false;
}

void TranspositionTable::Store(std::uint64_t key, int ply, int depth, Score score, Bound bound,
                               EngineMove move) {
    Bucket& b = buckets_[key & mask_];
    TtEntry e;
    e.key = key;
    e.score = static_cast<std::int16_t>(ToStored(score, ply));
    e.move = move.Packed();
    e.depth = static_cast<std::int8_t>(depth);
    e.bound = bound;
    e.generation = generation_;
    // Keep the move of an earlier entry of the same position when this one has none.
    for (TtEntry* old : {&b.deep, &b.recent})
        if (old->key == key && e.move == 0) e.move = old->move;
    if (b.deep.key == key || b.deep.generation != generation_ || depth >= b.deep.depth) {
        // Another position moves down to recent; the same one is simply overwritten.
        if (b.deep.key != key) b.recent = b.deep;
        b.deep = e;
    } else {
        b.recent = e;
    }
}

}  // namespace engine
