/*
 * Carries frames between a bot and the server in memory, in place of a socket. Write feeds the
 * bot's bytes to the session's parser on the strand; the two send methods pass the server's bytes
 * to receiver_, until ShutdownSocket drops it under outMutex_.
 */
#include "server/bot_session.h"

#include "asio/post.hpp"

namespace server {

BotSession::BotSession(uint64_t id, asio::any_io_executor executor, Handler* handler,
                       uint32_t maxFrameBytes, size_t maxOutputBytes, Receiver receiver)
    : Session(id, std::move(executor), "computer", handler, maxFrameBytes, maxOutputBytes),
      receiver_(std::move(receiver)) {}

void BotSession::Write(std::string frame) {
    // The captured shared pointer keeps the session alive until the posted work has run.
    asio::post(strand_, [self = shared_from_this(), this, frame = std::move(frame)] {
        if (!finished_) OnBytes(frame.data(), frame.size());
    });
}

void BotSession::Hangup() {
    asio::post(strand_, [self = shared_from_this(), this] {
        ShutdownSocket();
        Finish(CloseKind::Server);
    });
}

// Called with outMutex_ held, like a socket's non-blocking send: takes everything.
size_t BotSession::TrySendNow(const char* data, size_t size) {
    if (!hungUp_ && receiver_) receiver_(std::string(data, size));
    return size;
}

void BotSession::AsyncWrite(const std::string& bytes, std::function<void(asio::error_code)> done) {
    {
        std::lock_guard lock(outMutex_);
        if (!hungUp_ && receiver_) receiver_(bytes);
    }
    // Completion is posted, not called here, so done runs after AsyncWrite has released outMutex_.
    asio::post(strand_, [self = shared_from_this(), done = std::move(done)] { done({}); });
}

void BotSession::ShutdownSocket() {
    std::lock_guard lock(outMutex_);
    hungUp_ = true;
    receiver_ = nullptr;
}

}  // namespace server
