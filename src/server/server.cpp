/*
 * Puts the server together, accepts connections, sweeps them once a second, polls for admin
 * commands and takes it all down again. Each thread runs one event loop, and new sockets are dealt
 * out over the loops, while the listener and both timers stay on the first. The session table
 * holds weak pointers under its mutex, and connections_ counts the open sockets. Handlers capture
 * a bare this, so Stop has to join the threads before the members are destroyed.
 */
#include "server/server.h"

#include <malloc.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <csignal>

#include "asio/signal_set.hpp"
#include "asio/write.hpp"
#include "server/hanvel_kordo.h"
#include "server/log_text.h"
#include "server/match_zone.h"

namespace server {

// Members are initialised in the order the header declares them: services_ needs storage_ and
// config_, and io_ needs the loops. Moving a declaration can break this.
Server::Server(ServerConfig config, std::unique_ptr<Storage> storage)
    : config_(std::move(config)),
      storage_(std::move(storage)),
      services_(*storage_, config_),
      ios_([n = std::max(1, config_.threads)] {
          // There is at least one loop, even for a thread count of 0 or less. The hint 1 tells
          // asio that a single thread will run each context.
          std::vector<std::unique_ptr<asio::io_context>> v;
          for (int i = 0; i < n; ++i) v.push_back(std::make_unique<asio::io_context>(1));
          return v;
      }()),
      io_(*ios_[0]),
      hashPool_(static_cast<size_t>(config_.hashThreads)),
      acceptor_(io_),
      tickTimer_(io_),
      adminTimer_(io_),
      web_(config_) {
    inputBudget_.limit = config_.limits.maxUnfinishedInputBytes;
    RegisterHanvelKordo(extensions_, config_);
    // Without a guard, run() would return as soon as a loop had nothing to do, and its thread
    // would end before any connection was given to it.
    for (auto& io : ios_) guards_.push_back(asio::make_work_guard(*io));
    zone_ = std::make_unique<Zone>(
        io_.get_executor(),
        [this] { return asio::any_io_executor(ios_[nextIo_++ % ios_.size()]->get_executor()); },
        hashPool_, services_, extensions_, MakeHanvelKordoZone());
    handler_.onMessage = [this](const std::shared_ptr<Session>& s, wire::Message&& m) {
        zone_->OnMessage(s, std::move(m));
    };
    // Copies the function set just above, so it must come after it.
    botHandler_.onMessage = handler_.onMessage;
    botHandler_.onClosed = [this](const std::shared_ptr<Session>& s, CloseKind kind) {
        zone_->OnClosed(s, kind);
    };
    if (config_.bot.enabled)
        bots_ = std::make_unique<BotPool>(config_, *zone_, &botHandler_, [this] {
            return asio::any_io_executor(ios_[nextIo_++ % ios_.size()]->get_executor());
        });
    // Undoes what Accept did for the session: one count and one table entry. It takes
    // sessionsMutex_ and may run on any loop's thread.
    handler_.onClosed = [this](const std::shared_ptr<Session>& s, CloseKind kind) {
        zone_->OnClosed(s, kind);
        connections_--;
        std::lock_guard lock(sessionsMutex_);
        sessions_.erase(s->Id());
    };
}

Server::~Server() {
    Stop();
}

// No thread is started until everything that can fail has succeeded, so a false return leaves no
// loop running. The listener opens early, but nothing is accepted until the stores are open and
// the service callbacks are set; clients that connect meanwhile wait in the system's queue.
bool Server::Start(std::string& error) {
    if (!ValidateConfig(config_, error)) return false;
    // Read from storage, so maintenance outlasts a restart. A missing setting counts as off.
    services_.maintenance = storage_->GetSetting(kSettingMaintenance).value_or("0") == "1";
    if (config_.UsesTls()) {
        tls_.emplace(asio::ssl::context::tls_server);
        // With these versions switched off, TLS 1.2 is the oldest a client can use.
        tls_->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                          asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                          asio::ssl::context::no_tlsv1_1);
        asio::error_code ec;
        tls_->use_certificate_chain_file(config_.certFile, ec);
        if (!ec) tls_->use_private_key_file(config_.keyFile, asio::ssl::context::pem, ec);
        if (ec) {
            error = "cannot load TLS certificate or key: " + ec.message();
            return false;
        }
    }
    asio::error_code ec;
    asio::ip::tcp::endpoint ep(asio::ip::make_address(config_.bind, ec), config_.port);
    acceptor_.open(ep.protocol(), ec);
    // Lets a restarted server bind at once while connections of the previous run still linger in
    // the system.
    if (!ec) acceptor_.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor_.bind(ep, ec);
    if (!ec) acceptor_.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        error = "cannot listen on " + config_.bind + ":" + std::to_string(config_.port) + ": " +
                ec.message();
        return false;
    }
    // Read back from the socket, because a configured port of 0 is replaced by the system's choice
    // at bind.
    port_ = acceptor_.local_endpoint().port();
    coins_ = CoinStore::Open(config_.db, error);
    if (!coins_) return false;
    services_.coins = coins_.get();
    auto store = SettlementStore::Open(config_.db, error);
    if (!store) return false;
    // The writes (and their sync) happen on the writer's thread, never on a room's strand.
    settlements_ = std::make_unique<SettlementWriter>(std::move(store));
    services_.matchStarted = [this](const MatchRecord& match) { settlements_->Started(match); };
    services_.matchEnded = [this](const MatchRecord& match, SettlementWriter::Done done) {
        settlements_->Ended(match, ZoneOfGroup(config_, match.zone), std::move(done));
    };
    if (bots_) services_.callBot = [this](int32_t roomId) { bots_->Call(roomId); };
    if (!web_.Start(error)) return false;
    services_.webToken = [this](const std::string& playerId) { return web_.TokenFor(playerId); };
    services_.linkedSecretOk = [this](const std::string& playerId, const std::string& secret) {
        return web_.LinkedSecretOk(playerId, secret);
    };
    spdlog::info("hanvel-server listening on {}:{} ({}), zone \"{}\", {} thread(s){}", config_.bind,
                 port_, tls_ ? "TLS" : "plain TCP", config_.zone, config_.threads,
                 services_.maintenance ? ", maintenance on" : "");
    // These three only queue work on the first loop; nothing of it runs until the threads below
    // start.
    Accept();
    Tick();
    PollAdmin();
    for (size_t i = 0; i < ios_.size(); ++i)
        threads_.emplace_back([ctx = ios_[i].get(), i] {
            // Named for perf and top: "loop-0", "loop-1", ...
            pthread_setname_np(pthread_self(), ("loop-" + std::to_string(i)).c_str());
            Session::MarkLoopThread(*ctx);
            ctx->run();
        });
    return true;
}

void Server::Accept() {
    // nextIo_ is shared with the functions given to the zone and the bot pool, so connections need
    // not land on the loops in strict turn. The new socket belongs to the target loop, but the
    // handler below runs on the listener's loop.
    asio::io_context& target = *ios_[nextIo_++ % ios_.size()];
    acceptor_.async_accept(target, [this](asio::error_code ec, asio::ip::tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || stopping_) return;
            spdlog::warn("accept failed: {}", ec.message());
            // Out of descriptors and the like: wait a little instead of spinning.
            auto t = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(50));
            // The handler holds the timer, which would otherwise be destroyed here and cancel its
            // own wait. If the listener is closed during the pause, the next accept fails and ends
            // at the stopping_ test above.
            t->async_wait([this, t](asio::error_code) { Accept(); });
            return;
        }
        // The count goes up only in this handler, on one loop, so no second accept can slip in
        // between test and increment. With a limit of 100, the 101st connection is refused.
        if (connections_ >= config_.limits.maxConnections) {
            std::string frame;
            wire::EncodeFrame(
                wire::MessageKind::Disconnect,
                wire::Object().PutUtfString(wire::key::Reason, "too many connections"), frame);
            asio::error_code ignored;
            // The goodbye is best effort: a non-blocking write cannot hold up the listener when
            // the client does not read.
            socket.non_blocking(true, ignored);
            socket.write_some(asio::buffer(frame), ignored);
            socket.close(ignored);
            spdlog::warn("connection refused: {} connections open", connections_.load());
        } else {
            connections_++;
            uint64_t id = nextSessionId_++;
            std::shared_ptr<Session> s =
                tls_
                    ? MakeTlsSession(id, std::move(socket), *tls_, &handler_,
                                     config_.limits.maxFrameBytes, config_.limits.maxOutputBytes)
                    : MakePlainSession(id, std::move(socket), &handler_,
                                       config_.limits.maxFrameBytes, config_.limits.maxOutputBytes);
            // Limits, budget and table entry are in place before Start. Were the session started
            // first, it could close before being entered, and its entry would then stay behind.
            s->maxRequestsPerSecond = config_.limits.maxRequestsPerSecond;
            s->inputBudget = &inputBudget_;
            {
                std::lock_guard lock(sessionsMutex_);
                sessions_[id] = s;
            }
            s->Start();
        }
        Accept();
    });
}

// One shot that sets itself again at the end, so ticks never overlap and come a little over a
// second apart.
void Server::Tick() {
    tickTimer_.expires_after(std::chrono::seconds(1));
    tickTimer_.async_wait([this](asio::error_code ec) {
        if (ec || stopping_) return;
        int64_t now = Session::NowMs();
        // Widened before multiplying, so a large number of seconds does not overflow an int.
        int64_t idleMs = int64_t(config_.limits.idleTimeoutSeconds) * 1000;
        int64_t loginMs = int64_t(config_.limits.loginTimeoutSeconds) * 1000;
        std::vector<std::pair<std::shared_ptr<Session>, const char*>> toClose;
        {
            std::lock_guard lock(sessionsMutex_);
            for (auto& [id, weak] : sessions_) {
                auto s = weak.lock();
                if (!s) continue;
                // With a timeout of 60 seconds, 60000 ms of silence still passes and 60001 does
                // not. As the sweep runs once a second, the close can come about that much later.
                if (now - s->lastActivityMs > idleMs)
                    toClose.emplace_back(s, "idle timeout");
                else if (!s->loggedIn && now - s->openedAtMs > loginMs)
                    // From the connection's start, whatever it sends meanwhile.
                    toClose.emplace_back(s, "no login in time");
            }
        }
        // Closed after the lock is released, because onClosed takes the same mutex. The strong
        // pointers gathered above keep the sessions alive until then.
        for (auto& [s, why] : toClose) s->Close(why);
        // Memory held for unfinished frames goes back to the system once it is
        // released, not only to the allocator's free lists.
        int64_t held = inputBudget_.held.load(std::memory_order_relaxed);
        heldPeak_ = std::max(heldPeak_, held);
        // Trims only after a drop of more than 16 MiB from the peak. With a peak of 40 MiB, a fall
        // to 30 does nothing; a fall to 20 trims and makes 20 the new peak.
        if (heldPeak_ - held > (int64_t(16) << 20)) {
            malloc_trim(0);
            heldPeak_ = held;
        }
        zone_->Housekeeping();
        Tick();
    });
}

void Server::PollAdmin() {
    adminTimer_.expires_after(
        std::chrono::milliseconds(static_cast<int>(config_.adminPollSeconds * 1000)));
    adminTimer_.async_wait([this](asio::error_code ec) {
        if (ec || stopping_) return;
        // The storage is read on the pool, so a slow query does not stall the first loop. The next
        // poll is set only once these commands are applied, so two polls never overlap.
        asio::post(hashPool_, [this] {
            for (const AdminCommand& c : storage_->TakeAdminCommands()) ApplyAdmin(c);
            asio::post(io_, [this] { PollAdmin(); });
        });
    });
}

// Runs on a thread of the hashing pool, not on a loop, so whatever it calls must allow for that.
void Server::ApplyAdmin(const AdminCommand& c) {
    spdlog::info("admin command: {} {}", LogText(c.command), LogText(c.argument));
    if (c.command == "kick") {
        zone_->Kick(c.argument, "banned");
    } else if (c.command == "maintenance") {
        // The command is only a signal; the value comes from the stored setting, not from the
        // argument.
        services_.maintenance = storage_->GetSetting(kSettingMaintenance).value_or("0") == "1";
    } else if (c.command == "moderator-message") {
        // The command line refuses these; a row written by another hand is checked too.
        if (c.argument.size() > wire::kMaxStringLength || !wire::IsValidUtf8(c.argument))
            spdlog::warn("moderator message not sent: over {} bytes or not UTF-8",
                         wire::kMaxStringLength);
        else
            zone_->BroadcastModeratorMessage(c.argument);
    } else if (c.command == "coins") {
        // The balance lives in the database; "gm" and the next login read it there.
    } else {
        spdlog::warn("admin command \"{}\" unknown, ignored", LogText(c.command));
    }
}

// Must not be called from a loop's thread, since it waits for the loops and joins them. The first
// call does the work; a later one returns at once, even if the first is still busy.
void Server::Stop() {
    if (stopping_.exchange(true)) return;
    // Nothing was started, or Start failed, so there are no threads to take down.
    if (threads_.empty()) return;
    // The listener and timers are used on the first loop, so they are closed there and not from
    // the calling thread.
    asio::post(io_, [this] {
        asio::error_code ec;
        acceptor_.close(ec);
        tickTimer_.cancel();
        adminTimer_.cancel();
    });
    web_.Stop();
    zone_->CloseAll("server stopping");
    {
        std::lock_guard lock(sessionsMutex_);
        for (auto& [id, weak] : sessions_)
            if (auto s = weak.lock()) s->Close("server stopping");
    }
    // Let the goodbyes flush, then stop the loop.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The loops must still be running here, as it is their onClosed calls that bring the count
    // down. After two seconds the rest are given up.
    while (connections_ > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (bots_) bots_->Stop();
    // Joined while the loops still exist, because pool tasks post their results back to them.
    hashPool_.join();
    guards_.clear();
    // Makes run() return even with work still queued, so a connection that never closed cannot
    // block the join.
    for (auto& io : ios_) io->stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // The matches that ended on the way out are settled before the process goes.
    if (settlements_) settlements_->Stop();
    spdlog::info("hanvel-server stopped");
}

void Server::WaitForSignal() {
    asio::io_context signals;
    asio::signal_set set(signals, SIGINT, SIGTERM);
    set.async_wait([](asio::error_code, int sig) { spdlog::info("signal {}: stopping", sig); });
    // The calling thread runs this private loop, which returns after one signal because no other
    // work is left. Stop then runs as ordinary code and not inside a signal handler, so it may
    // block and join.
    signals.run();
    Stop();
}

}  // namespace server
