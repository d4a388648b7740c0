#include "server/settlement_writer.h"

#include <pthread.h>
#include <spdlog/spdlog.h>

#include <vector>

namespace server {

SettlementWriter::SettlementWriter(std::unique_ptr<SettlementStore> store,
                                   std::chrono::milliseconds gather)
    : store_(std::move(store)), gather_(gather), thread_([this] { Run(); }) {}

SettlementWriter::~SettlementWriter() {
    Stop();
}

void SettlementWriter::Started(const MatchRecord& match) {
    Item item;
    item.write.started = true;
    item.write.match = match;
    item.write.match.moves.clear();  // none yet, and the pending row keeps none
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    queue_.push_back(std::move(item));
    wake_.notify_one();
}

void SettlementWriter::Ended(const MatchRecord& match, const MatchZone& zone, Done done) {
    Item item{MatchWrite{false, match, zone}, std::move(done)};
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            queue_.push_back(std::move(item));
            wake_.notify_one();
            return;
        }
    }
    spdlog::error("match {} ended while the server stops: not settled", match.matchId);
    if (item.done) item.done(std::nullopt);
}

void SettlementWriter::Stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
        wake_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
}

void SettlementWriter::Run() {
    pthread_setname_np(pthread_self(), "settlement");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and everything is written
        if (gather_.count() > 0 && !stopping_ && queue_.size() < kMaxBatch) {
            // Off the condition: the rooms' notifications meanwhile wake no one.
            lock.unlock();
            std::this_thread::sleep_for(gather_);
            lock.lock();
        }
        std::deque<Item> batch;
        while (!queue_.empty() && batch.size() < kMaxBatch) {
            batch.push_back(std::move(queue_.front()));
            queue_.pop_front();
        }
        lock.unlock();
        WriteBatch(batch);
        lock.lock();
    }
}

void SettlementWriter::WriteBatch(std::deque<Item>& batch) {
    std::vector<MatchWrite> writes;
    writes.reserve(batch.size());
    for (Item& item : batch) writes.push_back(std::move(item.write));
    auto results = store_->Write(writes);
    bool committed = false;
    for (const auto& r : results) committed = committed || r.has_value();
    for (size_t i = 0; i < batch.size(); ++i) {
        // A commit that failed as a whole (the file was busy past the wait, say) gets one
        // more try per write, so one bad write does not take the others with it.
        if (!committed && batch.size() > 1)
            results[i] = store_->Write(std::vector<MatchWrite>{writes[i]})[0];
        if (!results[i] && writes[i].started)  // an ended one is logged by its callback
            spdlog::error("match {} not recorded as started", writes[i].match.matchId);
        if (batch[i].done) batch[i].done(std::move(results[i]));
    }
}

}  // namespace server
