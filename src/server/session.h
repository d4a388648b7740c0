#pragma once
// One client connection: reads frames through the resumable parser, hands each
// message to its handler on the connection's own strand, and queues output in one
// bounded buffer. Any thread may send or close.
//
// Output is flushed at one point of the event loop: the first frame queued to an
// idle connection puts it on its thread's flush list, and one handler per list,
// run after the handlers already queued, writes each listed connection's frames
// in one non-blocking send. Frames to one socket in the same turn share a write,
// and a frame costs no handler of its own. What the socket does not take at once
// goes to the write loop on the connection's strand, as does a closing flush.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "asio/any_io_executor.hpp"
#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/ssl/context.hpp"
#include "asio/strand.hpp"
#include "wire/codec.h"

namespace server {

struct User;

// How a connection ended, which decides whether its user may resume.
enum class CloseKind {
    PeerGone,  // the socket broke or the peer hung up: the user may resume
    Server,    // closed by us (protocol error, idle, kick, logout): the user goes now
};

// The memory all connections together may hold for frames that have not fully
// arrived. A connection whose unfinished frame would pass it is closed; what a
// connection held is given back when its frame completes or it closes.
struct InputBudget {
    std::atomic<int64_t> held{0};
    int64_t limit = int64_t(64) << 20;
};

// How much one connection may do in one turn of its event loop before it yields to
// the others: frames handled, and bytes of frames decoded.
constexpr int kFramesPerTurn = 64;
constexpr size_t kFrameBytesPerTurn = 64 * 1024;

class Session : public std::enable_shared_from_this<Session> {
public:
    struct Handler {
        std::function<void(const std::shared_ptr<Session>&, wire::Message&&)> onMessage;
        std::function<void(const std::shared_ptr<Session>&, CloseKind)> onClosed;
    };

    virtual ~Session() = default;

    // Starts reading (after the TLS handshake when there is one).
    virtual void Start() = 0;

    // Safe from any thread. A frame that would overflow the output limit closes the
    // connection: a peer that does not read cannot make us hold its backlog.
    void SendFrame(const char* data, size_t size);
    void SendFrame(const std::string& frame) { SendFrame(frame.data(), frame.size()); }
    void Send(wire::MessageKind kind, const wire::Object& body);

    // Sends a Disconnect frame with the reason (when tellPeer), flushes and closes.
    void Close(const std::string& reason, bool tellPeer = true);

    uint64_t Id() const { return id_; }
    const std::string& Remote() const { return remote_; }
    asio::strand<asio::any_io_executor>& Strand() { return strand_; }
    // The event loop this connection's socket and strand run on.
    const asio::any_io_executor& Executor() const { return executor_; }

    // Called by each event-loop thread before it runs its loop: output queued from that
    // thread is flushed there (see FlushList).
    static void MarkLoopThread(asio::io_context& loop);

    // Set and read on the strand only.
    std::shared_ptr<User> user;
    bool loginPending = false;

    // Read by the housekeeping sweep from any thread.
    std::atomic<int64_t> lastActivityMs{0};
    std::atomic<int64_t> openedAtMs{0};
    std::atomic<bool> loggedIn{false};

    static int64_t NowMs();
    bool IsFinished() const { return finished_; }  // strand only

protected:
    Session(uint64_t id, asio::any_io_executor executor, std::string remote, Handler* handler,
            uint32_t maxFrameBytes, size_t maxOutputBytes);

    // On the strand. True when the caller may read on; false when the connection
    // finished or used its turn, in which case it calls ReadMore once its backlog
    // is handled.
    bool OnBytes(const char* data, size_t size);
    bool HandleFrames();
    virtual void ReadMore() = 0;  // waits for the socket again (on the strand)
    void AccountInput();          // brings the budget up to date with the parser's memory
    void Finish(CloseKind kind);  // on the strand, once
    void WriteMore();             // on the strand
    void Flush();                 // from the flush list, any thread
    friend struct FlushList;
    // Sends what the socket takes now without blocking, with outMutex_ held;
    // returns the bytes taken (0 when it would block, on errors, or for TLS).
    virtual size_t TrySendNow(const char*, size_t) { return 0; }
    virtual void AsyncWrite(const std::string& bytes,
                            std::function<void(asio::error_code)> done) = 0;
    virtual void ShutdownSocket() = 0;

    uint64_t id_;
    asio::any_io_executor executor_;
    asio::strand<asio::any_io_executor> strand_;
    std::string remote_;
    Handler* handler_;
    wire::FrameParser parser_;
    size_t maxOutputBytes_;

    std::mutex outMutex_;
    std::string pending_;   // frames not yet handed to the socket
    bool writing_ = false;  // a flush or the write loop owns the output
    bool closeAfterFlush_ = false;
    bool overflowed_ = false;     // under outMutex_
    std::string writing_buffer_;  // the bytes of the write in flight (strand only)

    bool finished_ = false;  // strand only
    std::string closeReason_;
    int64_t rateWindowStartMs_ = 0;
    int rateCount_ = 0;

    int64_t inputHeld_ = 0;  // this connection's share of inputBudget (strand only)

public:
    int maxRequestsPerSecond = 2000;
    InputBudget* inputBudget = nullptr;  // set before Start; null: no budget
};

// A plain TCP connection (loopback, or anywhere with --insecure).
std::shared_ptr<Session> MakePlainSession(uint64_t id, asio::ip::tcp::socket socket,
                                          Session::Handler* handler, uint32_t maxFrameBytes,
                                          size_t maxOutputBytes);
// A TLS connection; the handshake runs first.
std::shared_ptr<Session> MakeTlsSession(uint64_t id, asio::ip::tcp::socket socket,
                                        asio::ssl::context& tls, Session::Handler* handler,
                                        uint32_t maxFrameBytes, size_t maxOutputBytes);

}  // namespace server
