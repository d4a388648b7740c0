#pragma once
// Whether the internet is really reachable, as the phone's network probe tells it: a
// TCP connection to the game server's host, tried on a worker thread with a short
// timeout. The answer is cached for a few seconds; asking never blocks the caller.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform {

class InternetProbe {
public:
    struct Options {
        std::chrono::milliseconds timeout{1500};  // for one whole probe
        std::chrono::milliseconds cacheFor{5000};
    };

    InternetProbe(std::string host, std::uint16_t port, Options options);
    InternetProbe(std::string host, std::uint16_t port) : InternetProbe(host, port, Options{}) {}
    ~InternetProbe();  // waits for a running probe (at most the timeout plus name lookup)
    InternetProbe(const InternetProbe&) = delete;
    InternetProbe& operator=(const InternetProbe&) = delete;

    // The cached answer; when it is older than cacheFor (or there is none yet) a new
    // probe starts in the background. Before the first probe has finished the answer
    // is true, so a first connection attempt is not refused on a guess: it finds out
    // by itself.
    bool Reachable();
    std::optional<bool> LastResult() const;
    void Refresh();                                       // starts a probe unless one runs
    bool WaitForResult(std::chrono::milliseconds limit);  // true once a probe has finished
    std::uint64_t ProbeCount() const;                     // probes finished so far

    // One blocking probe: resolves host and tries each address until one accepts.
    static bool Probe(const std::string& host, std::uint16_t port,
                      std::chrono::milliseconds timeout, std::string* error = nullptr);

private:
    void StartLocked();

    const std::string host;
    const std::uint16_t port;
    const Options options;
    mutable std::mutex mutex;
    std::condition_variable finished;
    std::thread worker;
    bool running = false;
    std::optional<bool> result;
    std::chrono::steady_clock::time_point resultTime;
    std::uint64_t probes = 0;
};

}  // namespace platform
