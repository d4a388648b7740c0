// Fuzzes the server's request handling: two connections of one zone (with its
// room extension and an in-memory database) are fed the input's bytes, cut into
// chunks anywhere, and the zone's handlers run after each chunk. Whatever they do,
// nothing may crash, and once both connections are gone the zone holds no user
// and no room.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <thread>

#include <spdlog/spdlog.h>

#include "asio/io_context.hpp"
#include "asio/post.hpp"
#include "asio/thread_pool.hpp"
#include "server/extension.h"
#include "server/hanvel_kordo.h"
#include "server/session.h"
#include "server/sqlite_storage.h"
#include "server/zone.h"

namespace {

// A connection without a socket: what it would write is dropped, as if sent.
class FuzzSession final : public server::Session {
public:
    FuzzSession(uint64_t id, asio::any_io_executor executor, Handler* handler)
        : Session(id, executor, "fuzz", handler, 64 * 1024, 256 * 1024) {}
    void Start() override {}
    void Feed(const uint8_t* data, size_t size) {
        asio::post(strand_, [self = shared_from_this(), this,
                             bytes = std::string(reinterpret_cast<const char*>(data), size)] {
            if (!finished_) OnBytes(bytes.data(), bytes.size());
        });
    }
    void End() {
        asio::post(strand_, [self = shared_from_this(), this] { Finish(server::CloseKind::PeerGone); });
    }

private:
    void ReadMore() override {}
    void AsyncWrite(const std::string&, std::function<void(asio::error_code)> done) override {
        asio::post(strand_, [done = std::move(done)] { done({}); });
    }
    void ShutdownSocket() override {}
};

struct World {
    World() {
        spdlog::set_level(spdlog::level::off);  // millions of refusals are expected here
        config.account.hashOpsLimit = 1;
        config.account.hashMemLimit = 8192;
        config.limits.reconnectSeconds = 0;  // a closed connection's user goes at once
        std::string error;
        storage = server::SqliteStorage::Open(":memory:", error);
        if (!storage) abort();
        services = std::make_unique<server::Services>(*storage, config);
        server::RegisterHanvelKordo(registry, config);
        zone = std::make_unique<server::Zone>(
            io.get_executor(), [this] { return asio::any_io_executor(io.get_executor()); }, pool,
            *services, registry, server::MakeHanvelKordoZone());
        handler.onMessage = [this](const std::shared_ptr<server::Session>& s, wire::Message&& m) {
            zone->OnMessage(s, std::move(m));
        };
        handler.onClosed = [this](const std::shared_ptr<server::Session>& s,
                                  server::CloseKind kind) { zone->OnClosed(s, kind); };
    }

    // Runs the loop until the zone is quiet (logins on the hash pool come back to it).
    void Settle(bool untilEmpty) {
        for (int i = 0; i < 2000; ++i) {
            io.restart();
            size_t ran = io.poll();
            if (ran == 0 && (!untilEmpty || (zone->UserCount() == 0 && zone->RoomCount() == 0)))
                return;
            if (ran == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        if (untilEmpty) abort();  // users or rooms outlived their connections
    }

    server::ServerConfig config;
    std::unique_ptr<server::SqliteStorage> storage;
    std::unique_ptr<server::Services> services;
    server::ExtensionRegistry registry;
    asio::io_context io{1};
    asio::thread_pool pool{1};
    std::unique_ptr<server::Zone> zone;
    server::Session::Handler handler;
    uint64_t nextId = 1;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* world = new World();  // lives for the whole run
    if (size < 2) return 0;
    // The first byte picks the chunk size, the second which bytes go to which
    // connection: a run of chunks to the first, then to the second.
    const size_t chunk = 1 + data[0] % 64;
    const unsigned switchEvery = 1 + data[1] % 8;
    data += 2;
    size -= 2;
    auto a = std::make_shared<FuzzSession>(world->nextId++, world->io.get_executor(),
                                           &world->handler);
    auto b = std::make_shared<FuzzSession>(world->nextId++, world->io.get_executor(),
                                           &world->handler);
    unsigned n = 0;
    for (size_t pos = 0; pos < size; pos += chunk, ++n) {
        FuzzSession& to = (n / switchEvery) % 2 == 0 ? *a : *b;
        to.Feed(data + pos, std::min(chunk, size - pos));
        world->Settle(false);
    }
    a->End();
    b->End();
    world->Settle(true);
    return 0;
}
