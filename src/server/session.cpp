/*
 * Carries framed messages between client sockets and a handler, over plain TCP or TLS. Bytes read
 * from a socket go through OnBytes to the parser, and HandleFrames passes decoded messages on from
 * the connection's strand. Outgoing frames gather in pending_ under outMutex_, and writing_ says
 * that a flush or the write loop already has the duty to drain them, so no two writes overlap. A
 * failed read, a failed write, an overflow and Close all end in Finish. A shared_ptr must own a
 * session before Start, since its handlers keep it alive through shared_from_this.
 */
#include "server/session.h"

#include <spdlog/spdlog.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "asio/bind_executor.hpp"
#include "asio/io_context.hpp"
#include "asio/post.hpp"
#include "asio/ssl/stream.hpp"
#include "asio/write.hpp"
#include "server/log_text.h"

namespace server {

// Counts on a steady clock, so it suits differences between two readings but is no date.
int64_t Session::NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// handler is kept as a bare pointer and must outlive the session. Nothing is posted here, because
// shared_from_this works only once a shared_ptr owns the object; that waits for Start.
Session::Session(uint64_t id, asio::any_io_executor executor, std::string remote, Handler* handler,
                 uint32_t maxFrameBytes, size_t maxOutputBytes)
    : id_(id),
      executor_(executor),
      strand_(asio::make_strand(executor)),
      remote_(std::move(remote)),
      handler_(handler),
      parser_(maxFrameBytes),
      maxOutputBytes_(maxOutputBytes) {
    lastActivityMs = openedAtMs = NowMs();
}

namespace {
// The event loop the calling thread runs, if it runs one.
thread_local asio::io_context* tLoop = nullptr;
}  // namespace

void Session::MarkLoopThread(asio::io_context& loop) {
    tLoop = &loop;
}

// Connections with output queued on one thread, flushed by one posted handler. The
// handler runs on the queuing thread's own loop: a room that sends to a player whose
// connection lives on the other loop wakes no other thread for it (the send itself is
// safe from any thread, under the connection's output lock).
struct FlushList {
    // Each thread has its own list, yet Run may execute on another thread when the queuing one has
    // no loop of its own.
    std::mutex mutex;
    std::vector<std::shared_ptr<Session>> sessions;
    bool posted = false;

    static void Add(std::shared_ptr<Session> s) {
        // Shared ownership lets a posted Run outlive the thread that queued it.
        thread_local auto list = std::make_shared<FlushList>();
        asio::any_io_executor executor = tLoop ? tLoop->get_executor() : s->executor_;
        bool post = false;
        {
            std::lock_guard lock(list->mutex);
            list->sessions.push_back(std::move(s));
            if (!list->posted) list->posted = post = true;
        }
        if (post) asio::post(executor, [l = list] { l->Run(); });
    }

    void Run() {
        std::vector<std::shared_ptr<Session>> batch;
        {
            // Taking the batch and clearing posted under one lock means that a session added from
            // here on posts a new Run and is not left waiting. The flushes then run without the
            // list's lock.
            std::lock_guard lock(mutex);
            batch.swap(sessions);
            posted = false;
        }
        for (auto& s : batch) s->Flush();
    }
};

void Session::Send(wire::MessageKind kind, const wire::Object& body) {
    std::string frame;
    if (!wire::EncodeFrame(kind, body, frame)) {
        spdlog::error("session {}: {} message could not be encoded, not sent", id_,
                      wire::MessageKindName(kind));
        return;
    }
    SendFrame(frame);
}

// Copies the bytes into pending_ and, if nobody is draining it, takes on that duty by setting
// writing_. The limit is inclusive: with maxOutputBytes_ 1000 and 900 bytes pending, a frame of
// 100 still fits and one of 101 overflows.
void Session::SendFrame(const char* data, size_t size) {
    bool startWrite = false;
    bool overflowNow = false;  // this frame overflowed: the flag itself is read under the lock only
    {
        std::lock_guard lock(outMutex_);
        if (closeAfterFlush_ || overflowed_) return;
        if (pending_.size() + size > maxOutputBytes_) {
            overflowed_ = overflowNow = true;
        } else {
            pending_.append(data, size);
            // If writing_ is already set, its owner looks at pending_ again before it stops, so it
            // will find these bytes.
            if (!writing_) writing_ = startWrite = true;
        }
    }
    if (overflowNow) {
        auto self = shared_from_this();
        // Finish belongs to the strand, while the caller may be on any thread. The lock is
        // released by now, as ShutdownSocket may take it.
        asio::post(strand_, [self] {
            spdlog::warn("session {} ({}): closed: output buffer over its limit", self->id_,
                         self->remote_);
            self->ShutdownSocket();
            self->Finish(CloseKind::Server);
        });
        return;
    }
    if (startWrite) FlushList::Add(shared_from_this());
}

// Runs with writing_ set and either gives it up or passes it on to WriteMore. If the socket takes
// 10 of 30 bytes, those 10 are erased and the strand writes the other 20.
void Session::Flush() {
    bool toStrand = false;
    {
        std::lock_guard lock(outMutex_);
        if (!pending_.empty()) pending_.erase(0, TrySendNow(pending_.data(), pending_.size()));
        if (pending_.empty() && !closeAfterFlush_) {
            // Cleared under the lock that saw pending_ empty: a frame queued a moment later finds
            // writing_ false and starts a new flush.
            writing_ = false;
            if (pending_.capacity() > 1024) std::string().swap(pending_);
        } else {
            toStrand = true;  // the rest waits for the socket, or the connection closes
        }
    }
    if (toStrand) asio::post(strand_, [self = shared_from_this()] { self->WriteMore(); });
}

// One round of the write loop; each completed write calls it again until nothing is pending. Only
// then does a requested close take effect, so frames queued before it go out first.
void Session::WriteMore() {
    bool closeNow = false;
    {
        std::lock_guard lock(outMutex_);
        if (pending_.empty()) {
            writing_ = false;
            closeNow = closeAfterFlush_ && !finished_;
            writing_buffer_.clear();
            // Idle connections keep no large buffers.
            if (writing_buffer_.capacity() > 1024) std::string().swap(writing_buffer_);
            if (pending_.capacity() > 1024) std::string().swap(pending_);
        } else {
            writing_buffer_.clear();
            // The swap gives pending_ the emptied string, so new frames collect there while the
            // bytes being written stay put.
            writing_buffer_.swap(pending_);
        }
    }
    // Done after the lock is released, since PlainSession::ShutdownSocket locks the same
    // non-recursive mutex.
    if (closeNow) {
        ShutdownSocket();
        Finish(CloseKind::Server);
        return;
    }
    if (writing_buffer_.empty() || finished_) return;
    AsyncWrite(writing_buffer_, [self = shared_from_this()](asio::error_code ec) {
        if (ec) {
            self->ShutdownSocket();
            self->Finish(CloseKind::PeerGone);
            return;
        }
        self->WriteMore();
    });
}

void Session::Close(const std::string& reason, bool tellPeer) {
    auto self = shared_from_this();
    asio::post(strand_, [self, reason, tellPeer] {
        if (self->finished_) return;
        if (self->closeReason_.empty()) {
            self->closeReason_ = reason;
            spdlog::info("session {} ({}): closing: {}", self->id_, self->remote_, LogText(reason));
        }
        std::string frame;
        if (tellPeer)
            wire::EncodeFrame(wire::MessageKind::Disconnect,
                              wire::Object().PutUtfString(wire::key::Reason, reason), frame);
        bool flushNow = false;
        {
            std::lock_guard lock(self->outMutex_);
            if (self->closeAfterFlush_) return;
            // Appended directly, without the output limit's check and behind the frames already
            // queued. SendFrame drops whatever comes after closeAfterFlush_ is set, so this stays
            // the last frame.
            self->pending_ += frame;
            self->closeAfterFlush_ = true;
            // A flush or write loop under way will see the flag and close by itself; otherwise
            // this handler starts WriteMore, even when pending_ is empty.
            if (!self->writing_) self->writing_ = flushNow = true;
        }
        if (flushNow) self->WriteMore();
    });
}

bool Session::OnBytes(const char* data, size_t size) {
    lastActivityMs = NowMs();
    parser_.Feed(data, size);
    return HandleFrames();
}

// Handles buffered frames until the parser needs more, the turn is used up or the connection must
// stop. A yield returns false so that the reader does not start a second read beside the one
// ReadMore will start.
bool Session::HandleFrames() {
    if (finished_) return false;
    const size_t start = parser_.Buffered();
    wire::Message m;
    for (int frames = 0;; ++frames) {
        // Checked before decoding: after 64 frames the turn ends even if nothing is left, and the
        // posted run then finds NeedMore and goes back to reading.
        if (frames >= kFramesPerTurn || start - parser_.Buffered() >= kFrameBytesPerTurn) {
            // This connection had its turn: the rest waits behind the other handlers.
            AccountInput();
            asio::post(strand_, [self = shared_from_this()] {
                if (self->HandleFrames()) self->ReadMore();
            });
            return false;
        }
        auto status = parser_.Next(m);
        if (status == wire::FrameParser::Status::NeedMore) break;
        if (status == wire::FrameParser::Status::Error) {
            spdlog::warn("session {} ({}): protocol error: {}", id_, remote_,
                         LogText(parser_.Error()));
            Close("protocol error: " + parser_.Error());
            AccountInput();
            return false;
        }
        // This is the time of the last bytes received, so a backlog spread over several turns
        // counts in one window. With a limit of 2000, the 2001st message of a window closes the
        // connection.
        int64_t now = lastActivityMs;
        if (now - rateWindowStartMs_ >= 1000) {
            rateWindowStartMs_ = now;
            rateCount_ = 0;
        }
        if (++rateCount_ > maxRequestsPerSecond) {
            Close("too many requests");
            return false;
        }
        // closeAfterFlush_ is written only on the strand, so it can be read here without the lock.
        // A Close that ran between two turns discards the rest of the backlog.
        if (finished_ || closeAfterFlush_) return false;
        handler_->onMessage(shared_from_this(), std::move(m));
        m = wire::Message{};
    }
    parser_.ReleaseMemory();
    AccountInput();
    if (inputBudget && inputHeld_ > 0 &&
        inputBudget->held.load(std::memory_order_relaxed) > inputBudget->limit) {
        spdlog::warn("session {} ({}): unfinished input over the server's budget", id_, remote_);
        Close("server busy: too much unfinished input");
        return false;
    }
    return !finished_;
}

// Adds just the change to the shared total: a share that falls from 1000 to 300 adds -700. A
// finished session counts as 0, which returns its whole share.
void Session::AccountInput() {
    if (!inputBudget) return;
    int64_t now = finished_ ? 0 : static_cast<int64_t>(parser_.HeldBytes());
    if (now != inputHeld_) {
        inputBudget->held.fetch_add(now - inputHeld_, std::memory_order_relaxed);
        inputHeld_ = now;
    }
}

// finished_ is set first: AccountInput then counts nothing for this session, and a nested call
// from onClosed returns at once.
void Session::Finish(CloseKind kind) {
    if (finished_) return;
    finished_ = true;
    parser_.ReleaseAll();
    AccountInput();
    // Once a close of ours has begun, a socket that breaks meanwhile does not turn it into
    // PeerGone.
    if (closeAfterFlush_) kind = CloseKind::Server;
    handler_->onClosed(shared_from_this(), kind);
}

namespace {

std::string RemoteOf(const asio::ip::tcp::socket& s) {
    asio::error_code ec;
    auto ep = s.remote_endpoint(ec);
    return ec ? "?" : ep.address().to_string() + ":" + std::to_string(ep.port());
}

// Plain TCP: wait until the socket is readable, then read into one buffer per
// thread, so an idle connection holds no read buffer of its own.
class PlainSession final : public Session {
public:
    // The base class is initialised first, so the executor and remote address are read before the
    // socket is moved away.
    PlainSession(uint64_t id, asio::ip::tcp::socket socket, Handler* handler, uint32_t maxFrame,
                 size_t maxOutput)
        : Session(id, socket.get_executor(), RemoteOf(socket), handler, maxFrame, maxOutput),
          socket_(std::move(socket)) {}

    void Start() override {
        asio::error_code ec;
        socket_.set_option(asio::ip::tcp::no_delay(true), ec);
        // ReadAvailable may read until the socket would block; in blocking mode that last read
        // would stall the whole loop.
        socket_.non_blocking(true, ec);
        asio::post(strand_, [self = shared_from_this()] {
            static_cast<PlainSession*>(self.get())->WaitRead();
        });
    }

private:
    void WaitRead() {
        socket_.async_wait(
            asio::ip::tcp::socket::wait_read,
            asio::bind_executor(strand_, [self = shared_from_this(), this](asio::error_code ec) {
                if (ec) return Fail(CloseKind::PeerGone);
                ReadAvailable();
            }));
    }

    void ReadAvailable() {
        // Shared by the plain sessions of this thread, so nothing may keep a pointer into it past
        // the next read.
        thread_local char buffer[64 * 1024];
        for (;;) {
            asio::error_code ec;
            size_t n = socket_.read_some(asio::buffer(buffer), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) break;
            if (ec) return Fail(CloseKind::PeerGone);
            if (!OnBytes(buffer, n)) return;  // finished, or ReadMore follows its backlog
            // A short read most likely emptied the socket, so another would only report
            // would_block. If more has come, the next wait completes at once.
            if (n < sizeof buffer) break;
        }
        if (!finished_) WaitRead();
    }

    void ReadMore() override {
        if (!finished_) WaitRead();
    }

    void Fail(CloseKind kind) {
        ShutdownSocket();
        Finish(kind);
    }

    void AsyncWrite(const std::string& bytes, std::function<void(asio::error_code)> done) override {
        asio::async_write(
            socket_, asio::buffer(bytes),
            asio::bind_executor(strand_, [self = shared_from_this(), done = std::move(done)](
                                             asio::error_code ec, size_t) { done(ec); }));
    }

    // The caller holds outMutex_ and owns the output through writing_, so this may run off the
    // strand without mixing with async_write. MSG_NOSIGNAL makes a broken connection an error
    // return and not a SIGPIPE.
    size_t TrySendNow(const char* data, size_t size) override {
        if (socketClosed_) return 0;
        ssize_t n;
        do {
            n = ::send(socket_.native_handle(), data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        } while (n < 0 && errno == EINTR);
        // Would block or failed: the write loop waits for the socket or reports the error.
        return n > 0 ? static_cast<size_t>(n) : 0;
    }

    void ShutdownSocket() override {
        // Under the output lock, so that no flush writes to a closed (or reused) descriptor.
        std::lock_guard lock(outMutex_);
        socketClosed_ = true;
        asio::error_code ec;
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        // Closing ends a pending wait or write with an error. Its handler then finds finished_
        // set, because the callers run Finish right after this on the strand.
        socket_.close(ec);
    }

    asio::ip::tcp::socket socket_;
    bool socketClosed_ = false;  // under outMutex_
};

// Keeps the inherited TrySendNow, which takes nothing, so all output reaches the TLS stream
// through WriteMore on the strand.
class TlsSession final : public Session {
public:
    TlsSession(uint64_t id, asio::ip::tcp::socket socket, asio::ssl::context& tls, Handler* handler,
               uint32_t maxFrame, size_t maxOutput)
        : Session(id, socket.get_executor(), RemoteOf(socket), handler, maxFrame, maxOutput),
          stream_(std::move(socket), tls) {}

    void Start() override {
        asio::error_code ec;
        stream_.lowest_layer().set_option(asio::ip::tcp::no_delay(true), ec);
        auto self = shared_from_this();
        asio::post(strand_, [self, this] {
            stream_.async_handshake(asio::ssl::stream_base::server,
                                    asio::bind_executor(strand_, [self, this](asio::error_code ec) {
                                        if (ec) {
                                            spdlog::info(
                                                "session {} ({}): TLS handshake failed: {}", id_,
                                                remote_, ec.message());
                                            return Fail(CloseKind::Server);
                                        }
                                        handshakeDone_ = true;
                                        Read();
                                    }));
        });
    }

private:
    // Reads directly and does not wait for the socket, because the TLS layer may already hold
    // bytes that the socket no longer shows.
    void Read() {
        stream_.async_read_some(asio::buffer(buffer_),
                                asio::bind_executor(strand_, [self = shared_from_this(), this](
                                                                 asio::error_code ec, size_t n) {
                                    if (ec) return Fail(CloseKind::PeerGone);
                                    if (OnBytes(buffer_, n)) Read();
                                }));
    }

    void ReadMore() override {
        if (!finished_) Read();
    }

    void Fail(CloseKind kind) {
        ShutdownSocket();
        Finish(kind);
    }

    void AsyncWrite(const std::string& bytes, std::function<void(asio::error_code)> done) override {
        // Output or a Close before the handshake is done ends the connection: WriteMore's callback
        // gets not_connected and finishes the session. The error is posted, so done does not run
        // inside WriteMore itself.
        if (!handshakeDone_) {
            asio::post(strand_, [done = std::move(done)] { done(asio::error::not_connected); });
            return;
        }
        asio::async_write(
            stream_, asio::buffer(bytes),
            asio::bind_executor(strand_, [self = shared_from_this(), done = std::move(done)](
                                             asio::error_code ec, size_t) { done(ec); }));
    }

    void ShutdownSocket() override {
        asio::error_code ec;
        stream_.lowest_layer().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        stream_.lowest_layer().close(ec);
    }

    asio::ssl::stream<asio::ip::tcp::socket> stream_;
    bool handshakeDone_ = false;
    // A read stays pending while the connection idles, so this buffer must belong to the session
    // and not to the thread.
    char buffer_[4096];
};

}  // namespace

// The session is returned idle, so the caller can set inputBudget before it runs Start.
std::shared_ptr<Session> MakePlainSession(uint64_t id, asio::ip::tcp::socket socket,
                                          Session::Handler* handler, uint32_t maxFrameBytes,
                                          size_t maxOutputBytes) {
    return std::make_shared<PlainSession>(id, std::move(socket), handler, maxFrameBytes,
                                          maxOutputBytes);
}

std::shared_ptr<Session> MakeTlsSession(uint64_t id, asio::ip::tcp::socket socket,
                                        asio::ssl::context& tls, Session::Handler* handler,
                                        uint32_t maxFrameBytes, size_t maxOutputBytes) {
    return std::make_shared<TlsSession>(id, std::move(socket), tls, handler, maxFrameBytes,
                                        maxOutputBytes);
}

}  // namespace server
