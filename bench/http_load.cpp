// hanvel-httpload: a small closed-loop HTTP/1.1 load generator for the web API benchmark.
// Each connection is a thread sending GET PATH on a kept-alive socket and waiting for the
// whole answer before the next; the run is bounded by --seconds. Loopback only.
//
//   hanvel-httpload --port 9980 --path '/hanvel/get_rank_list.php?s=0&t=co'
//                   --connections 32 --seconds 10      (one command line)
// prints one JSON line: requests, errors, seconds, rps, p50_ms, p99_ms, body_bytes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Measures how fast an HTTP server answers one repeated GET when each connection waits for its
// answer before asking again. main builds the request once and starts a thread per connection;
// each thread connects, sends, has ReadAnswer take one answer out of its buffer and records the
// time in its own list. Failures are counted, and the deadline is looked at only between requests.
// Once all threads have joined, the lists are merged and sorted for the percentiles. Connect
// returns a descriptor the caller must close, or -1.
int Connect(const std::string& host, int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

// Reads one answer; false when the socket closed or the answer is not 200. keepAlive
// tells whether the server will take another request on this socket.
bool ReadAnswer(int fd, std::string& buf, size_t& body, bool& keepAlive) {
    size_t headerEnd;
    // The buffer is searched before any recv, because bytes of this answer may already have
    // arrived together with the previous one.
    while ((headerEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        char tmp[65536];
        ssize_t n = recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf.append(tmp, size_t(n));
    }
    std::string head = buf.substr(0, headerEnd);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    auto cl = lower.find("content-length:");
    if (cl == std::string::npos) return false;
    // The 15 skips "content-length:"; strtoull passes over blanks and stops at the carriage
    // return. Without this header the end of the body could not be told, hence the refusal above.
    body = std::strtoull(lower.c_str() + cl + 15, nullptr, 10);
    keepAlive = lower.find("connection: close") == std::string::npos;
    size_t total = headerEnd + 4 + body;
    while (buf.size() < total) {
        char tmp[65536];
        ssize_t n = recv(fd, tmp, sizeof tmp, 0);
        if (n <= 0) return false;
        buf.append(tmp, size_t(n));
    }
    bool ok = head.compare(0, 12, "HTTP/1.1 200") == 0;
    // Only this answer is removed; surplus bytes stay for the next call.
    buf.erase(0, total);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"hanvel-httpload: closed-loop HTTP load on loopback"};
    std::string host = "127.0.0.1", path = "/";
    int port = 9980, connections = 32;
    double seconds = 10;
    app.add_option("--host", host, "IPv4 loopback address");
    app.add_option("--port", port)->required();
    app.add_option("--path", path, "path and query");
    app.add_option("--connections", connections);
    app.add_option("--seconds", seconds, "length of the run (at most 120)");
    CLI11_PARSE(app, argc, argv);
    if (host.rfind("127.", 0) != 0) {
        std::fprintf(stderr, "hanvel-httpload: loopback addresses only\n");
        return 2;
    }
    seconds = std::clamp(seconds, 0.5, 120.0);
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";

    // Sized before the threads start and not resized afterwards, so each thread can append to its
    // own element without a lock.
    std::vector<std::vector<float>> latencies(static_cast<size_t>(connections));
    std::atomic<long> errors{0}, bodyBytes{0};
    auto start = Clock::now();
    auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    for (int c = 0; c < connections; ++c)
        threads.emplace_back([&, c] {
            int fd = -1;
            std::string buf;
            auto& lat = latencies[size_t(c)];
            lat.reserve(200000);
            while (Clock::now() < end) {
                if (fd < 0) {
                    fd = Connect(host, port);
                    buf.clear();
                    if (fd < 0) {
                        errors++;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                        continue;
                    }
                }
                // The clock starts after connecting, so connection set-up is not part of a
                // latency.
                auto t0 = Clock::now();
                size_t body = 0;
                bool keepAlive = false;
                // MSG_NOSIGNAL makes a write to a closed socket return an error instead of raising
                // SIGPIPE, which would end the process.
                bool ok = send(fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                              ssize_t(request.size()) &&
                          ReadAnswer(fd, buf, body, keepAlive);
                auto t1 = Clock::now();
                if (ok) {
                    lat.push_back(std::chrono::duration<float, std::milli>(t1 - t0).count());
                    // Overwritten, not summed: the printed value is the length of a single body.
                    bodyBytes = long(body);
                } else {
                    errors++;
                }
                // After a failure the stream may hold part of an answer, so the socket is dropped;
                // the next pass reconnects and clears buf.
                if (!ok || !keepAlive) {
                    close(fd);
                    fd = -1;
                }
            }
            if (fd >= 0) close(fd);
        });
    for (auto& t : threads) t.join();
    // Taken after the joins, because a request begun before the deadline may end after it; rps
    // divides by this real time.
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<float> all;
    for (auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) {
        // With 250 samples p99 takes index 247 (0.99 x 250 = 247.5, cut down). The min keeps the
        // index in range, and a run without samples gives 0.
        return all.empty() ? 0.0 : double(all[std::min(all.size() - 1, size_t(p * all.size()))]);
    };
    std::printf(
        "{\"requests\": %zu, \"errors\": %ld, \"seconds\": %.2f, \"rps\": %.0f, \"p50_ms\": %.3f, "
        "\"p99_ms\": %.3f, \"body_bytes\": %ld}\n",
        all.size(), errors.load(), elapsed, double(all.size()) / elapsed, pct(0.5), pct(0.99),
        bodyBytes.load());
    return 0;
}
