/*
 * Builds computer opponents, holds them while they play and runs their searches on its own
 * threads. Call wires a bot and its session together, stores the bot in bots_, then hands the
 * session to the zone. That map entry keeps the bot alive until Gone erases it. mutex_ guards the
 * map, since Call, Gone and Count may run on different threads.
 */
#include "server/bot_pool.h"

#include <spdlog/spdlog.h>

#include "asio/post.hpp"
#include "server/bot_player.h"
#include "server/bot_session.h"
#include "server/zone.h"

namespace server {

namespace {
// Bot sessions are numbered apart from the sockets' so the logs tell them apart.
constexpr uint64_t kFirstBotSession = uint64_t(1) << 62;
}  // namespace

BotPool::BotPool(const ServerConfig& config, Zone& zone, Session::Handler* handler,
                 std::function<asio::any_io_executor()> executor)
    : config_(config),
      zone_(zone),
      handler_(handler),
      executor_(std::move(executor)),
      searches_(static_cast<size_t>(std::max(1, config.bot.threads))) {}

BotPool::~BotPool() {
    Stop();
}

void BotPool::Call(int32_t roomId) {
    if (stopped_) return;
    const uint64_t n = next_++;
    asio::any_io_executor executor = executor_();
    auto bot =
        std::make_shared<BotPlayer>(*this, "computer-" + std::to_string(n), roomId, executor);
    // The session's callback holds the bot weakly: the bot owns the session through Attach, so a
    // strong pointer here would be a cycle that frees neither.
    std::weak_ptr<BotPlayer> weak = bot;
    auto session = std::make_shared<BotSession>(
        kFirstBotSession + n, executor, handler_, config_.limits.maxFrameBytes,
        config_.limits.maxOutputBytes, [weak](std::string bytes) {
            if (auto b = weak.lock()) b->Receive(std::move(bytes));
        });
    session->maxRequestsPerSecond = config_.limits.maxRequestsPerSecond;
    bot->Attach(session);
    {
        std::lock_guard lock(mutex_);
        bots_[bot.get()] = bot;
    }
    spdlog::info("room {}: {} (level {}) called for its lone player", roomId, bot->Name(),
                 config_.bot.level);
    zone_.EnterBot(session, bot->Name(), config_.bot.level);
}

void BotPool::Search(std::function<void()> task) {
    asio::post(searches_, std::move(task));
}

void BotPool::Gone(const BotPlayer* bot) {
    std::lock_guard lock(mutex_);
    bots_.erase(bot);
}

void BotPool::Stop() {
    // The exchange lets one caller through, so the destructor may follow an explicit Stop.
    if (stopped_.exchange(true)) return;
    {
        std::lock_guard lock(mutex_);
        for (auto& [p, bot] : bots_) bot->StopSearch();
    }
    // Joined after mutex_ is released, so a task that calls Gone can still finish.
    searches_.join();
}

int BotPool::Count() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(bots_.size());
}

}  // namespace server
