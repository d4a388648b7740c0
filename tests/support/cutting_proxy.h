/*
 * Each accepted client is paired with a new connection to the target port, and two read-then-write
 * loops carry the bytes, one for each direction, until either side ends. The handlers run on the
 * proxy's single thread, and calls from the test's thread reach the pairs by posting to it, so the
 * pair list needs no lock.
 */
#pragma once
// A loopback TCP proxy that can cut every connection through it at once, as a
// broken network would, while still accepting new ones.

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/post.hpp"
#include "asio/write.hpp"

namespace testing_support {

class CuttingProxy {
public:
    explicit CuttingProxy(uint16_t target)
        : target_(target), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
        // Queued before the thread starts, because run() returns at once when it has no work.
        Accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~CuttingProxy() {
        asio::post(io_, [this] {
            asio::error_code ec;
            acceptor_.close(ec);
            CutAll();
        });
        // The join returns only when run() has no work left, so the acceptor and the pairs have to
        // be closed first.
        thread_.join();
    }
    uint16_t Port() const { return acceptor_.local_endpoint().port(); }

    // Closes every connection through the proxy (both sides).
    void Cut() {
        asio::post(io_, [this] { CutAll(); });
    }

private:
    struct Pair {
        explicit Pair(asio::io_context& io) : client(io), server(io) {}
        asio::ip::tcp::socket client, server;
        char up[4096], down[4096];
    };

    void Accept() {
        acceptor_.async_accept([this](asio::error_code ec, asio::ip::tcp::socket s) {
            if (ec) return;
            auto p = std::make_shared<Pair>(io_);
            p->client = std::move(s);
            asio::error_code cec;
            p->server.connect({asio::ip::make_address("127.0.0.1"), target_}, cec);
            if (!cec) {
                pairs_.push_back(p);
                Pump(p, p->client, p->server, p->up);
                Pump(p, p->server, p->client, p->down);
            }
            Accept();
        });
    }

    // The captured p keeps the sockets and the buffer alive while a read is pending, even after
    // CutAll has dropped its own pointer.
    void Pump(std::shared_ptr<Pair> p, asio::ip::tcp::socket& from, asio::ip::tcp::socket& to,
              char* buf) {
        from.async_read_some(asio::buffer(buf, 4096),
                             [this, p, &from, &to, buf](asio::error_code ec, size_t n) {
                                 // End of stream arrives as an error too, so one side closing ends
                                 // both directions.
                                 if (ec) return Close(*p);
                                 asio::error_code wec;
                                 asio::write(to, asio::buffer(buf, n), wec);
                                 if (wec) return Close(*p);
                                 Pump(p, from, to, buf);
                             });
    }

    static void Close(Pair& p) {
        asio::error_code ec;
        p.client.close(ec);
        p.server.close(ec);
    }

    void CutAll() {
        for (auto& p : pairs_) Close(*p);
        pairs_.clear();
    }

    uint16_t target_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::thread thread_;
    std::vector<std::shared_ptr<Pair>> pairs_;  // proxy thread only
};

}  // namespace testing_support
