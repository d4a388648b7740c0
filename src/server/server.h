#pragma once
// hanvel-server in one object: the event loop and its threads, the listener, the
// zone, the hashing pool, and the timers for housekeeping and admin commands.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "asio/executor_work_guard.hpp"
#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/ssl/context.hpp"
#include "asio/steady_timer.hpp"
#include "asio/thread_pool.hpp"
#include "server/bot_pool.h"
#include "server/coin_store.h"
#include "server/config.h"
#include "server/extension.h"
#include "server/settlement_writer.h"
#include "server/storage.h"
#include "server/web_api.h"
#include "server/zone.h"

namespace server {

class Server {
public:
    Server(ServerConfig config, std::unique_ptr<Storage> storage);
    ~Server();

    // Binds (port 0 picks a free one) and starts the threads. False with a reason.
    bool Start(std::string& error);
    uint16_t Port() const { return port_; }
    uint16_t HttpPort() const { return web_.Port(); }
    // Closes every connection with "server stopping" and joins the threads.
    void Stop();
    // Blocks until SIGINT or SIGTERM, then stops.
    void WaitForSignal();

    int ConnectionCount() const { return connections_.load(); }
    Zone& GetZone() { return *zone_; }
    Services& GetServices() { return services_; }

private:
    void Accept();
    void Tick();  // once a second: timeouts and zone housekeeping
    void PollAdmin();
    void ApplyAdmin(const AdminCommand& command);

    ServerConfig config_;
    std::unique_ptr<Storage> storage_;
    Services services_;
    ExtensionRegistry extensions_;
    // One event loop per thread: connections and rooms are spread over them, so the
    // threads do not queue on one scheduler.
    std::vector<std::unique_ptr<asio::io_context>> ios_;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards_;
    asio::io_context& io_;  // the first loop: listener, zone, timers
    std::atomic<size_t> nextIo_{0};
    asio::thread_pool hashPool_;
    std::optional<asio::ssl::context> tls_;
    asio::ip::tcp::acceptor acceptor_;
    asio::steady_timer tickTimer_;
    asio::steady_timer adminTimer_;
    std::unique_ptr<Zone> zone_;
    Session::Handler botHandler_;    // a bot's session is no socket: not counted or swept
    std::unique_ptr<BotPool> bots_;  // when bot.enabled
    WebApi web_;
    std::unique_ptr<CoinStore> coins_;
    std::unique_ptr<SettlementWriter> settlements_;
    Session::Handler handler_;
    std::vector<std::thread> threads_;
    uint16_t port_ = 0;
    std::atomic<int> connections_{0};
    InputBudget inputBudget_;
    int64_t heldPeak_ = 0;  // of inputBudget_ since memory was last given back (tick only)
    std::atomic<uint64_t> nextSessionId_{1};
    std::atomic<bool> stopping_{false};

    std::mutex sessionsMutex_;
    std::unordered_map<uint64_t, std::weak_ptr<Session>> sessions_;
};

}  // namespace server
