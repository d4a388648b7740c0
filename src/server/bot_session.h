#pragma once
// The connection of a computer opponent: a session with no socket. What the server sends
// it arrives as the same frames a client reads; what it sends goes through the same
// parser, rate limit and request checks as a client's bytes. The zone and the rooms
// cannot tell it from a remote player.

#include <functional>
#include <memory>
#include <string>

#include "server/session.h"

namespace server {

class BotSession final : public Session {
public:
    // Called with the bytes of the frames the server sends, from whichever thread flushes
    // them; it must only hand them on.
    using Receiver = std::function<void(std::string bytes)>;

    BotSession(uint64_t id, asio::any_io_executor executor, Handler* handler,
               uint32_t maxFrameBytes, size_t maxOutputBytes, Receiver receiver);

    void Start() override {}
    // The bot's own frames, from any thread: read on the session's strand as a socket's are.
    void Write(std::string frame);
    // The bot is done: the zone lets its user go as after a closed connection.
    void Hangup();

private:
    void ReadMore() override {}
    size_t TrySendNow(const char* data, size_t size) override;
    void AsyncWrite(const std::string& bytes, std::function<void(asio::error_code)> done) override;
    void ShutdownSocket() override;

    Receiver receiver_;    // under outMutex_
    bool hungUp_ = false;  // under outMutex_
};

}  // namespace server
