#pragma once
// The computer opponents of the server: a room whose lone player has waited long enough
// calls one (Call), which logs into the zone over a BotSession and plays that room's
// match. Their searches share one pool of `bot.threads` threads, never the event loop.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "asio/thread_pool.hpp"
#include "server/config.h"
#include "server/session.h"

namespace server {

class BotPlayer;
class Zone;

class BotPool {
public:
    // handler: what the zone does with a session's frames and its end; executor: the
    // event loop of each new bot's session.
    BotPool(const ServerConfig& config, Zone& zone, Session::Handler* handler,
            std::function<asio::any_io_executor()> executor);
    ~BotPool();

    // Any thread: a computer opponent for the lone player of this room. It logs in and
    // joins like a client; a room that is gone, full or closed by a password turns it away.
    void Call(int32_t roomId);
    // A search, on the pool's threads.
    void Search(std::function<void()> task);
    // The bot has left the zone (any thread).
    void Gone(const BotPlayer* bot);
    // Ends running searches and waits for the pool (server stopping).
    void Stop();

    int Count() const;
    const ServerConfig& Config() const { return config_; }

private:
    const ServerConfig& config_;
    Zone& zone_;
    Session::Handler* handler_;
    std::function<asio::any_io_executor()> executor_;
    asio::thread_pool searches_;
    std::atomic<uint64_t> next_{1};
    std::atomic<bool> stopped_{false};
    mutable std::mutex mutex_;
    std::unordered_map<const BotPlayer*, std::shared_ptr<BotPlayer>> bots_;
};

}  // namespace server
