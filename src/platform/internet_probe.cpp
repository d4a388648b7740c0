/*
 * Serves a cached answer while at most one worker thread at a time looks for a newer one.
 * Reachable and Refresh start the worker through StartLocked; it does its network work without the
 * mutex, then takes it to store the result, the time and the end of the run together and wakes
 * WaitForResult. The mutex guards everything that changes, the thread handle included.
 */
#include "platform/internet_probe.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

InternetProbe::InternetProbe(std::string host, std::uint16_t port, Options options)
    : host(std::move(host)), port(port), options(options) {}

InternetProbe::~InternetProbe() {
    std::thread last;
    {
        std::lock_guard lock(mutex);
        // Joined outside the lock because the worker needs the mutex to store its result; joining
        // while holding it would deadlock.
        last = std::move(worker);
    }
    if (last.joinable()) last.join();
}

bool InternetProbe::Reachable() {
    std::lock_guard lock(mutex);
    bool stale = !result || std::chrono::steady_clock::now() - resultTime > options.cacheFor;
    if (stale && !running) StartLocked();
    // A stale answer is still returned; the probe just started serves later calls.
    return result.value_or(true);
}

std::optional<bool> InternetProbe::LastResult() const {
    std::lock_guard lock(mutex);
    return result;
}

std::uint64_t InternetProbe::ProbeCount() const {
    std::lock_guard lock(mutex);
    return probes;
}

void InternetProbe::Refresh() {
    std::lock_guard lock(mutex);
    if (!running) StartLocked();
}

bool InternetProbe::WaitForResult(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    // Starts no probe itself, and with one running it waits for that one even if an older result
    // exists.
    return finished.wait_for(lock, limit, [&] { return !running && result.has_value(); });
}

// The caller holds the mutex and has checked that running is false.
void InternetProbe::StartLocked() {
    // The previous worker has finished (running is false); collect it first.
    if (worker.joinable()) worker.join();
    running = true;
    worker = std::thread([this] {
        std::string error;
        bool ok = Probe(host, port, options.timeout, &error);
        if (!ok) spdlog::info("internet probe: {}:{} not reachable: {}", host, port, error);
        std::lock_guard lock(mutex);
        result = ok;
        resultTime = std::chrono::steady_clock::now();
        running = false;
        ++probes;
        finished.notify_all();
    });
}

bool InternetProbe::Probe(const std::string& host, std::uint16_t port,
                          std::chrono::milliseconds timeout, std::string* error) {
    // One deadline covers the lookup and all addresses: with 1500 ms and a lookup of 400 ms, 1100
    // ms remain for connecting. The lookup itself cannot be cut short.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    if (rc != 0) {
        if (error) *error = std::string("cannot resolve host: ") + ::gai_strerror(rc);
        return false;
    }
    bool connected = false;
    std::string why = "no address";
    for (addrinfo* a = found; a != nullptr && !connected; a = a->ai_next) {
        int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            why = std::strerror(errno);
            continue;
        }
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLOUT, 0};
            // A negative timeout would make poll wait without limit, so spent time counts as not
            // ready.
            int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            int soError = 0;
            socklen_t length = sizeof soError;
            // Being writable only means that the attempt has ended; SO_ERROR tells whether it
            // succeeded.
            if (ready > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length) == 0 &&
                soError == 0) {
                connected = true;
            } else {
                why = ready == 0 ? "timed out" : std::strerror(soError ? soError : errno);
            }
        } else {
            why = std::strerror(errno);
        }
        ::close(fd);
        if (std::chrono::steady_clock::now() >= deadline && !connected) {
            why = "timed out";
            break;
        }
    }
    ::freeaddrinfo(found);
    // Reports the reason from the last address tried.
    if (!connected && error) *error = why;
    return connected;
}

}  // namespace platform
