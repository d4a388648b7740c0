/*
 * Talks to the game server on a thread of its own and hands the results to the owner as queued
 * events. Owner calls build a message body and post it to that thread, where Impl resolves,
 * connects, optionally adds TLS, and then reads and writes frames. Incoming messages become
 * NetEvents in a mutex-guarded queue; ProcessEvents drains it on the caller's thread, updates the
 * owner's view of user and rooms, and then calls the listeners. A logged-in connection that breaks
 * without a reason from the server is retried and resumed until a deadline, and only then reported
 * as lost.
 */
#include "platform/net_client.h"

#include <spdlog/spdlog.h>

#include <chrono>

#include "asio/connect.hpp"
#include "asio/executor_work_guard.hpp"
#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/post.hpp"
#include "asio/ssl/context.hpp"
#include "asio/ssl/host_name_verification.hpp"
#include "asio/ssl/stream.hpp"
#include "asio/steady_timer.hpp"
#include "asio/write.hpp"
#include "wire/codec.h"

namespace platform {

namespace k = wire::key;
using wire::MessageKind;
using tcp = asio::ip::tcp;

const char* NetEventTypeName(NetEventType type) {
    switch (type) {
        case NetEventType::Connection:
            return "Connection";
        case NetEventType::ConnectionLost:
            return "ConnectionLost";
        case NetEventType::ConnectionRetry:
            return "ConnectionRetry";
        case NetEventType::ConnectionResume:
            return "ConnectionResume";
        case NetEventType::Login:
            return "Login";
        case NetEventType::LoginError:
            return "LoginError";
        case NetEventType::Logout:
            return "Logout";
        case NetEventType::ExtensionResponse:
            return "ExtensionResponse";
        case NetEventType::RoomJoin:
            return "RoomJoin";
        case NetEventType::RoomJoinError:
            return "RoomJoinError";
        case NetEventType::RoomAdd:
            return "RoomAdd";
        case NetEventType::RoomCreationError:
            return "RoomCreationError";
        case NetEventType::RoomLeft:
            return "RoomLeft";
        case NetEventType::UserEnterRoom:
            return "UserEnterRoom";
        case NetEventType::UserExitRoom:
            return "UserExitRoom";
        case NetEventType::UserFindResult:
            return "UserFindResult";
        case NetEventType::Invitation:
            return "Invitation";
        case NetEventType::InvitationReply:
            return "InvitationReply";
        case NetEventType::InvitationReplyError:
            return "InvitationReplyError";
        case NetEventType::PrivateMessage:
            return "PrivateMessage";
        case NetEventType::ModeratorMessage:
            return "ModeratorMessage";
    }
    // Reached only for a value outside the enumerators; without a default case, compilers can warn
    // when a new type lacks a name.
    return "?";
}

namespace {

// Milliseconds on the steady clock, which a change of the system time does not move. Only
// differences between two values mean anything.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Missing fields do not fail: the id becomes -1 and the name empty.
NetUser UserFrom(const wire::Object& o) {
    return {o.GetIntOr(k::UserId, -1), o.GetUtfStringOr(k::UserName, "")};
}

// Absent fields get defaults instead of rejecting the room. Ids and names arrive as parallel
// arrays and are paired by index up to the shorter one, so 3 ids with 2 names give 2 users; if
// either array is absent the list stays empty.
NetRoom RoomFrom(const wire::Object& o) {
    NetRoom r;
    r.id = o.GetIntOr(k::RoomId, -1);
    r.name = o.GetUtfStringOr(k::Name, "");
    r.groupId = o.GetUtfStringOr(k::Group, "");
    r.maxUsers = o.GetShort(k::MaxUsers).value_or(0);
    r.isPrivate = o.GetBoolOr(k::IsPrivate, false);
    r.isGame = o.GetBoolOr(k::IsGame, false);
    r.gameStarted = o.GetBoolOr(k::GameStarted, false);
    if (auto p = o.GetObject(k::RoomProperties)) r.properties = *p;
    auto ids = o.GetIntArray(k::UserIds);
    auto names = o.GetUtfStringArray(k::UserNames);
    if (ids && names)
        for (size_t i = 0; i < ids->size() && i < names->size(); ++i)
            r.users.push_back({(*ids)[i], (*names)[i]});
    return r;
}

}  // namespace

// Everything here but the event queue is touched only on the client's own thread.
struct NetClient::Impl : std::enable_shared_from_this<Impl> {
    // Connecting lasts until the first transport is ready. Retrying lasts from a lost connection
    // until the server accepts the resume, so it also covers a new transport that is still waiting
    // for that answer.
    enum class State { Idle, Connecting, Connected, Retrying };

    // The work guard keeps io.run() from returning while nothing is pending, so the thread
    // survives idle times between connections.
    Impl(NetSettings s, std::atomic<bool>& c)
        : settings(std::move(s)),
          connected(c),
          work(asio::make_work_guard(io)),
          tlsContext(asio::ssl::context::tls_client),
          resolver(io),
          connectTimer(io),
          keepAliveTimer(io),
          retryTimer(io) {
        tlsContext.set_options(asio::ssl::context::default_workarounds |
                               asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                               asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
        tlsContext.set_verify_mode(asio::ssl::verify_peer);
        asio::error_code ec;
        if (settings.caFile.empty())
            tlsContext.set_default_verify_paths(ec);
        else
            tlsContext.load_verify_file(settings.caFile, ec);
        // Kept rather than reported here, since no connection has been asked for yet. StartConnect
        // turns it into a failed attempt when TLS is used.
        if (ec) tlsSetupError = "cannot load trusted certificates: " + ec.message();
    }

    NetSettings settings;
    // Belongs to the NetClient and is written from the client's thread; the destructor joins that
    // thread, so the reference stays valid while handlers run.
    std::atomic<bool>& connected;
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::thread thread;
    asio::ssl::context tlsContext;
    std::string tlsSetupError;
    tcp::resolver resolver;
    asio::steady_timer connectTimer, keepAliveTimer, retryTimer;

    // Shared with every handler of an operation on them: a closed transport lives on until
    // its cancelled operations have completed, whatever order the io_context runs them in.
    std::shared_ptr<tcp::socket> socket;
    std::shared_ptr<asio::ssl::stream<tcp::socket>> tls;
    int generation = 0;  // bumped for each transport; stale callbacks see another number
    State state = State::Idle;
    bool transportReady = false;
    wire::FrameParser parser;
    char readBuffer[16 * 1024];
    // Encoded frames gather in pending while writing holds the bytes of the write under way. They
    // are separate because a buffer given to async_write must not change or move until it
    // completes.
    std::string pending, writing;
    bool writeInFlight = false;
    int64_t lastSendMs = 0;

    bool loggedIn = false;
    std::string userName, resumeToken;
    std::string serverReason;  // the server's Disconnect reason, when it gave one
    // Fixed once when the connection breaks and not extended by later attempts, so it limits the
    // retry period as a whole.
    int64_t retryDeadlineMs = 0;

    std::mutex eventsMutex;
    std::deque<NetEvent> events;

    // Called on the client's thread; the lock pairs with the one in ProcessEvents and covers only
    // the queue.
    void Push(NetEvent e) {
        std::lock_guard lock(eventsMutex);
        events.push_back(std::move(e));
    }
    void PushSimple(NetEventType t) {
        NetEvent e;
        e.type = t;
        Push(std::move(e));
    }
    void PushError(NetEventType t, const wire::Object& body) {
        NetEvent e;
        e.type = t;
        e.errorCode = body.GetUtfStringOr(k::ErrorCode, "");
        e.errorMessage = body.GetUtfStringOr(k::ErrorMessage, "");
        Push(std::move(e));
    }

    // ---- transport

    void CloseTransport() {
        // Raised before anything is closed: handlers of the old transport compare their number
        // with this one and return, even if they were already queued with a success.
        ++generation;
        transportReady = false;
        asio::error_code ec;
        connectTimer.cancel();
        keepAliveTimer.cancel();
        if (tls) {
            tls->lowest_layer().shutdown(tcp::socket::shutdown_both, ec);
            tls->lowest_layer().close(ec);
        }
        if (socket) {
            socket->shutdown(tcp::socket::shutdown_both, ec);
            socket->close(ec);
        }
        // Drops only this object's reference; handlers still to run hold their own.
        socket.reset();
        tls.reset();
        parser = wire::FrameParser();
        // Unsent frames die with the connection, so nothing meant for the old session goes out on
        // the next one.
        pending.clear();
        writeInFlight = false;
    }

    void StartConnect(bool retry) {
        // Each attempt starts clean, and the generation read afterwards identifies it. The retry
        // flag travels through every step because it decides what success and failure mean at the
        // end: a Connection event, or a resume and another try.
        CloseTransport();
        int gen = generation;
        if (settings.useTls && !tlsSetupError.empty())
            return ConnectFailed(gen, retry, tlsSetupError);
        // Held by the handlers, so Impl cannot be destroyed while one of them is pending.
        auto self = shared_from_this();
        resolver.async_resolve(
            settings.host, std::to_string(settings.port),
            [this, self, gen, retry](asio::error_code ec, tcp::resolver::results_type results) {
                if (gen != generation) return;
                if (ec)
                    return ConnectFailed(gen, retry,
                                         "cannot resolve " + settings.host + ": " + ec.message());
                // Without TLS or the insecure setting, a single address that is not loopback
                // refuses the attempt, even if the others are loopback: async_connect below tries
                // the results in turn and could reach any of them.
                if (!settings.useTls && !settings.insecure) {
                    for (const auto& r : results) {
                        if (!r.endpoint().address().is_loopback())
                            return ConnectFailed(
                                gen, retry,
                                "plain TCP to " + settings.host +
                                    " is refused: it is not loopback (use TLS, or insecure)");
                    }
                }
                socket = std::make_shared<tcp::socket>(io);
                // The clock starts after name resolution and runs through the TCP connect and the
                // TLS handshake; a setting of 2.5 seconds gives 2500 ms. TransportReady cancels
                // it.
                connectTimer.expires_after(std::chrono::milliseconds(
                    static_cast<int64_t>(settings.connectTimeoutSeconds * 1000)));
                connectTimer.async_wait([this, self, gen](asio::error_code tec) {
                    if (tec || gen != generation) return;
                    asio::error_code ignored;
                    // Closing makes the pending connect or handshake complete with an error, and
                    // that handler reports the failure. Which object exists depends on the phase:
                    // socket during the connect, tls during the handshake.
                    if (socket) socket->close(ignored);
                    if (tls) tls->lowest_layer().close(ignored);
                });
                asio::async_connect(
                    *socket, results,
                    [this, self, gen, retry, keep = socket](asio::error_code cec,
                                                            const tcp::endpoint&) {
                        if (gen != generation) return;
                        if (cec)
                            return ConnectFailed(gen, retry, "cannot connect: " + cec.message());
                        asio::error_code ignored;
                        // Turns off Nagle's algorithm, so small requests are not held back to be
                        // merged. A failure to set it does not matter to the connection.
                        socket->set_option(tcp::no_delay(true), ignored);
                        if (!settings.useTls) return TransportReady(gen, retry);
                        // The stream takes over the connected socket. From here on a non-null tls
                        // is what tells Read and WriteMore which transport to use, so the
                        // moved-from socket is dropped.
                        tls = std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(*socket),
                                                                               tlsContext);
                        socket.reset();
                        // A valid chain alone would accept a certificate issued for another host;
                        // this callback also requires it to match settings.host. The next line
                        // sends the name in the handshake, for servers that choose a certificate
                        // by name. Both must be set before the handshake starts.
                        tls->set_verify_callback(asio::ssl::host_name_verification(settings.host));
                        SSL_set_tlsext_host_name(tls->native_handle(), settings.host.c_str());
                        tls->async_handshake(asio::ssl::stream_base::client,
                                             [this, self, gen, retry,
                                              keep = tls](asio::error_code hec) {
                                                 if (gen != generation) return;
                                                 if (hec)
                                                     return ConnectFailed(
                                                         gen, retry,
                                                         "TLS handshake failed: " + hec.message());
                                                 TransportReady(gen, retry);
                                             });
                    });
            });
    }

    // A first attempt ends in Idle with an unsuccessful Connection event. A failed retry stays
    // silent and waits for the next one, so the owner sees only the earlier ConnectionRetry until
    // the resume succeeds or the deadline passes.
    void ConnectFailed(int gen, bool retry, const std::string& why) {
        if (gen != generation) return;
        CloseTransport();
        if (retry) return ScheduleRetry();
        state = State::Idle;
        NetEvent e;
        e.type = NetEventType::Connection;
        e.success = false;
        e.errorMessage = why;
        Push(std::move(e));
    }

    void TransportReady(int gen, bool retry) {
        connectTimer.cancel();
        transportReady = true;
        // A reason left from an earlier connection would stop Broken from retrying this one.
        serverReason.clear();
        Read(gen);
        ScheduleKeepAlive(gen);
        if (retry) {
            // Connected, not yet resumed: only the Resume request goes out.
            SendNow(MessageKind::Resume, wire::Object()
                                             .PutUtfString(k::UserName, userName)
                                             .PutUtfString(k::ResumeToken, resumeToken));
            return;
        }
        state = State::Connected;
        // Set before the event is queued, so a listener for Connection already finds the flag
        // true. After a retry it is set only when the server sends ResumeOk.
        connected = true;
        NetEvent e;
        e.type = NetEventType::Connection;
        e.success = true;
        Push(std::move(e));
    }

    // Keeps one read outstanding at a time. The next one starts only after the received bytes have
    // been fed to the parser, because both use the same readBuffer.
    void Read(int gen) {
        auto self = shared_from_this();
        auto done = [this, self, gen, keepSocket = socket, keepTls = tls](asio::error_code ec,
                                                                         size_t n) {
            if (gen != generation) return;
            if (ec) return Broken(gen);
            parser.Feed(readBuffer, n);
            wire::Message m;
            // One read may carry several frames or only part of one: complete frames are handled
            // in order, and the parser keeps the rest for the next read.
            for (;;) {
                auto st = parser.Next(m);
                if (st == wire::FrameParser::Status::NeedMore) break;
                if (st == wire::FrameParser::Status::Error) {
                    spdlog::warn("net: bad data from the server: {}", parser.Error());
                    serverReason = "protocol error: " + parser.Error();
                    // After a framing error the position of the next frame is unknown, so the
                    // connection is given up. The reason set above makes this a final loss instead
                    // of a retry.
                    return Broken(gen);
                }
                Handle(std::move(m));
                // Handling a message can close the transport, as a refused resume does. The parser
                // is then a new one, and another read on this connection would be wrong.
                if (gen != generation) return;
                // The message was moved from; the parser gets a fresh one so nothing carries over.
                m = wire::Message{};
            }
            Read(gen);
        };
        if (tls)
            tls->async_read_some(asio::buffer(readBuffer), done);
        else
            socket->async_read_some(asio::buffer(readBuffer), done);
    }

    // The end of a transport that had been ready, after a read or write error or bad data. What
    // follows depends on the state: a resume in progress tries again, an established session may
    // start retrying, and the rest is reported as lost.
    void Broken(int gen) {
        if (gen != generation) return;
        CloseTransport();
        connected = false;
        if (state == State::Retrying) return ScheduleRetry();
        if (state != State::Connected) {
            state = State::Idle;
            return;
        }
        // A retry needs a session to resume and a server that did not end it itself. With
        // retrySeconds at 10, the deadline lies 10000 ms ahead and attempts follow each other 300
        // ms after each failure.
        if (serverReason.empty() && loggedIn && settings.retrySeconds > 0) {
            state = State::Retrying;
            retryDeadlineMs = NowMs() + static_cast<int64_t>(settings.retrySeconds * 1000);
            PushSimple(NetEventType::ConnectionRetry);
            return ScheduleRetry();
        }
        Lost(serverReason.empty() ? "unknown" : serverReason);
    }

    // The final end of a session. It does not touch the transport: callers close it first, so no
    // late handler can act on the Idle state set here.
    void Lost(const std::string& reason) {
        state = State::Idle;
        loggedIn = false;
        connected = false;
        NetEvent e;
        e.type = NetEventType::ConnectionLost;
        e.reason = reason;
        Push(std::move(e));
    }

    void ScheduleRetry() {
        // The deadline is checked between attempts; one already under way is not cut short by it.
        if (NowMs() >= retryDeadlineMs) return Lost("unknown");
        auto self = shared_from_this();
        retryTimer.expires_after(std::chrono::milliseconds(300));
        retryTimer.async_wait([this, self](asio::error_code ec) {
            // Cancelling a timer does not recall a handler that is already queued, so the state is
            // checked too: after Disconnect or a new Connect it is no longer Retrying.
            if (ec || state != State::Retrying) return;
            StartConnect(true);
        });
    }

    void ScheduleKeepAlive(int gen) {
        // Zero or a negative value turns keep-alives off.
        if (settings.keepAliveSeconds <= 0) return;
        auto self = shared_from_this();
        keepAliveTimer.expires_after(
            std::chrono::milliseconds(static_cast<int64_t>(settings.keepAliveSeconds * 500)));
        keepAliveTimer.async_wait([this, self, gen](asio::error_code ec) {
            if (ec || gen != generation) return;
            if (NowMs() - lastSendMs >= static_cast<int64_t>(settings.keepAliveSeconds * 1000) &&
                state == State::Connected)
                SendNow(MessageKind::KeepAlive, wire::Object());
            ScheduleKeepAlive(gen);
        });
    }

    // ---- messages

    void Handle(wire::Message&& m) {
        // Turns one server message into at most one event. Missing fields fall back to -1, an
        // empty text or a fixed default, so an incomplete message still reaches the listeners.
        const wire::Object& b = m.body;
        NetEvent e;
        switch (m.kind) {
            case MessageKind::LoginOk:
                // From here a broken connection may be resumed: the name and token stored now are
                // what TransportReady sends in the Resume request.
                loggedIn = true;
                userName = b.GetUtfStringOr(k::UserName, "");
                resumeToken = b.GetUtfStringOr(k::ResumeToken, "");
                e.type = NetEventType::Login;
                e.user = UserFrom(b);
                if (auto p = b.GetObject(k::Params)) e.data = *p;
                return Push(std::move(e));
            case MessageKind::LoginError:
                return PushError(NetEventType::LoginError, b);
            case MessageKind::LogoutOk:
                // A connection that breaks after a logout has no session to resume, so Broken
                // reports it as lost at once.
                loggedIn = false;
                return PushSimple(NetEventType::Logout);
            case MessageKind::ExtensionResponse:
                e.type = NetEventType::ExtensionResponse;
                e.cmd = b.GetUtfStringOr(k::Command, "");
                if (auto p = b.GetObject(k::Params)) e.params = *p;
                e.roomId = b.GetIntOr(k::RoomId, -1);
                return Push(std::move(e));
            case MessageKind::RoomJoin:
            case MessageKind::RoomAdd:
                e.type = m.kind == MessageKind::RoomJoin ? NetEventType::RoomJoin
                                                         : NetEventType::RoomAdd;
                e.room = RoomFrom(b);
                e.roomId = e.room.id;
                return Push(std::move(e));
            case MessageKind::RoomJoinError:
                return PushError(NetEventType::RoomJoinError, b);
            case MessageKind::RoomCreationError:
                return PushError(NetEventType::RoomCreationError, b);
            case MessageKind::InvitationReplyError:
                return PushError(NetEventType::InvitationReplyError, b);
            case MessageKind::RoomLeft:
                e.type = NetEventType::RoomLeft;
                e.roomId = b.GetIntOr(k::RoomId, -1);
                return Push(std::move(e));
            case MessageKind::UserEnterRoom:
            case MessageKind::UserExitRoom:
                e.type = m.kind == MessageKind::UserEnterRoom ? NetEventType::UserEnterRoom
                                                              : NetEventType::UserExitRoom;
                e.roomId = b.GetIntOr(k::RoomId, -1);
                e.user = UserFrom(b);
                return Push(std::move(e));
            case MessageKind::UserFindResult: {
                e.type = NetEventType::UserFindResult;
                auto ids = b.GetIntArray(k::UserIds);
                auto names = b.GetUtfStringArray(k::UserNames);
                if (ids && names)
                    for (size_t i = 0; i < ids->size() && i < names->size(); ++i)
                        e.users.push_back({(*ids)[i], (*names)[i]});
                return Push(std::move(e));
            }
            case MessageKind::Invitation:
                e.type = NetEventType::Invitation;
                e.invitation.id = b.GetIntOr(k::InvitationId, -1);
                e.invitation.inviter = UserFrom(b);
                e.invitation.secondsForAnswer = b.GetShort(k::Seconds).value_or(0);
                if (auto p = b.GetObject(k::Params)) e.invitation.params = *p;
                e.invitationId = e.invitation.id;
                return Push(std::move(e));
            case MessageKind::InvitationReplyReceived:
                e.type = NetEventType::InvitationReply;
                e.invitationId = b.GetIntOr(k::InvitationId, -1);
                e.reply = b.GetShort(k::Reply).value_or(1);
                e.invitee = UserFrom(b);
                return Push(std::move(e));
            case MessageKind::PrivateMessageReceived:
                e.type = NetEventType::PrivateMessage;
                e.message = b.GetUtfStringOr(k::Text, "");
                if (auto p = b.GetObject(k::Params)) e.data = *p;
                e.sender = UserFrom(b);
                return Push(std::move(e));
            case MessageKind::ModeratorMessage:
                e.type = NetEventType::ModeratorMessage;
                e.message = b.GetUtfStringOr(k::Text, "");
                return Push(std::move(e));
            case MessageKind::ResumeOk:
                // Ends the retry: owner requests pass Send again. loggedIn stayed true throughout,
                // so a later break can be resumed as well.
                state = State::Connected;
                connected = true;
                return PushSimple(NetEventType::ConnectionResume);
            case MessageKind::ResumeError:
                // Closed before Lost, so the read handler that called this sees a new generation
                // and stops.
                CloseTransport();
                return Lost("resume refused: " + b.GetUtfStringOr(k::ErrorMessage, ""));
            case MessageKind::Disconnect:
                // Only remembered here; the loss is reported when the connection actually ends.
                // Since the default is not empty either, a Disconnect without a reason also
                // prevents a retry.
                serverReason = b.GetUtfStringOr(k::Reason, "unknown");
                return;
            case MessageKind::KeepAlive:
                // Only a query is answered. Replying to every keep-alive could make the two sides
                // answer each other without end.
                if (b.GetBoolOr(k::Query, false)) SendNow(MessageKind::KeepAlive, wire::Object());
                return;
            default:
                spdlog::debug("net: unexpected {} from the server", wire::MessageKindName(m.kind));
                return;
        }
    }

    // Sends whatever the state, provided a transport is up. The Resume request and keep-alive
    // replies need this, as they can go out while the state is still Retrying, when Send would
    // drop them.
    void SendNow(MessageKind kind, const wire::Object& body) {
        if (!transportReady) return;
        if (!wire::EncodeFrame(kind, body, pending)) {
            spdlog::error("net: {} request could not be encoded (too large or bad text), not sent",
                          wire::MessageKindName(kind));
            return;
        }
        // Every frame counts as activity, so regular requests postpone the next keep-alive.
        lastSendMs = NowMs();
        // With a write under way the frame just waits in pending; the completion handler calls
        // WriteMore and picks it up.
        if (!writeInFlight) WriteMore(generation);
    }

    // A request of the owner: dropped while not connected, as the game expects.
    void Send(MessageKind kind, const wire::Object& body) {
        if (state != State::Connected) {
            spdlog::debug("net: not connected, {} dropped", wire::MessageKindName(kind));
            return;
        }
        SendNow(kind, body);
    }

    // One write runs at a time, since overlapping async_write calls on a stream could mix their
    // bytes. Frames queued meanwhile leave together in the next write.
    void WriteMore(int gen) {
        if (pending.empty() || gen != generation) {
            writeInFlight = false;
            return;
        }
        writeInFlight = true;
        // Cleared before the swap, so pending ends up empty and the two strings can reuse each
        // other's memory.
        writing.clear();
        writing.swap(pending);
        auto self = shared_from_this();
        auto done = [this, self, gen, keepSocket = socket, keepTls = tls](asio::error_code ec,
                                                                         size_t) {
            if (gen != generation) return;
            if (ec) return Broken(gen);
            WriteMore(gen);
        };
        if (tls)
            asio::async_write(*tls, asio::buffer(writing), done);
        else
            asio::async_write(*socket, asio::buffer(writing), done);
    }
};

// ------------------------------------------------------------------ NetClient

NetClient::NetClient(NetSettings settings) : settings_(settings) {
    impl_ = std::make_shared<Impl>(std::move(settings), connected_);
    Impl* impl = impl_.get();
    // A raw pointer is enough: impl_ holds the object until the destructor has joined the thread.
    impl->thread = std::thread([impl] { impl->io.run(); });
}

// The shutdown is posted because transport and timers belong to the client's thread. Once the work
// guard is gone and the cancelled operations have completed, run() returns and the join ends; no
// ConnectionLost event is queued.
NetClient::~NetClient() {
    asio::post(impl_->io, [impl = impl_] {
        impl->state = Impl::State::Idle;
        impl->CloseTransport();
        impl->retryTimer.cancel();
        impl->work.reset();
    });
    impl_->thread.join();
}

NetClient::ListenerId NetClient::AddEventListener(NetEventType type, Listener listener) {
    // The function is shared so that copies of the entry refer to the same one, and a listener
    // that removes itself stays alive until it returns.
    listeners_.push_back({nextListenerId_, type, std::make_shared<Listener>(std::move(listener))});
    return nextListenerId_++;
}

void NetClient::RemoveEventListener(ListenerId id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
}

void NetClient::RemoveAllEventListeners() {
    listeners_.clear();
}

// Keeps the owner's copy of the session in step with the events. It runs on the thread that calls
// ProcessEvents, before the listeners, so they already see the new state.
void NetClient::Apply(const NetEvent& e) {
    switch (e.type) {
        case NetEventType::Login:
            mySelf_ = e.user;
            break;
        case NetEventType::Logout:
        case NetEventType::ConnectionLost:
            // Ending the session forgets user and rooms together, whether by logout or by loss. A
            // ConnectionRetry leaves them in place, because the session may still be resumed.
            mySelf_.reset();
            lastJoinedRoom_.reset();
            joinedRooms_.clear();
            break;
        case NetEventType::RoomJoin:
            // Joining a room again replaces the old entry, so an id appears once and with the
            // latest data.
            std::erase_if(joinedRooms_, [&](const NetRoom& r) { return r.id == e.room.id; });
            joinedRooms_.push_back(e.room);
            lastJoinedRoom_ = e.room;
            break;
        case NetEventType::RoomLeft:
            std::erase_if(joinedRooms_, [&](const NetRoom& r) { return r.id == e.roomId; });
            if (lastJoinedRoom_ && lastJoinedRoom_->id == e.roomId) lastJoinedRoom_.reset();
            break;
        case NetEventType::UserEnterRoom:
        case NetEventType::UserExitRoom:
            for (NetRoom* r : {lastJoinedRoom_ ? &*lastJoinedRoom_ : nullptr}) {
                if (!r || r->id != e.roomId) continue;
                // Removed before it is added, so a repeated enter event does not list the user
                // twice.
                std::erase_if(r->users, [&](const NetUser& u) { return u.id == e.user.id; });
                if (e.type == NetEventType::UserEnterRoom) r->users.push_back(e.user);
            }
            break;
        default:
            break;
    }
}

int NetClient::ProcessEvents() {
    std::deque<NetEvent> batch;
    {
        std::lock_guard lock(impl_->eventsMutex);
        // Taking the whole queue at once keeps the lock short: the client's thread can go on
        // queueing while listeners run. Events that arrive meanwhile wait for the next call.
        batch.swap(impl_->events);
    }
    for (const NetEvent& e : batch) {
        Apply(e);
        // A listener may add or remove listeners: walk a copy, and skip the removed.
        std::vector<Entry> now = listeners_;
        for (const Entry& l : now) {
            if (l.type != e.type) continue;
            // Looked up again before each call, because an earlier listener of the same event may
            // have removed this one. Listeners added during the event are not in the copy and
            // first hear the next one.
            bool alive = std::any_of(listeners_.begin(), listeners_.end(),
                                     [&](const Entry& x) { return x.id == l.id; });
            if (alive) (*l.fn)(e);
        }
    }
    return static_cast<int>(batch.size());
}

// Returns at once; the outcome arrives as a Connection event. A call while connecting or connected
// is ignored. During a retry it gives up the resume and starts afresh, and a retry timer still
// pending then does nothing.
void NetClient::Connect() {
    asio::post(impl_->io, [impl = impl_] {
        if (impl->state == Impl::State::Connected || impl->state == Impl::State::Connecting) return;
        impl->state = Impl::State::Connecting;
        impl->loggedIn = false;
        impl->StartConnect(false);
    });
}

void NetClient::Disconnect() {
    asio::post(impl_->io, [impl = impl_] {
        // No event when nothing is open or under way. Otherwise ConnectionLost comes with the
        // reason "manual", even if the first connect had not finished.
        if (impl->state == Impl::State::Idle) return;
        impl->retryTimer.cancel();
        impl->CloseTransport();
        impl->Lost("manual");
    });
}

// The pattern of the requests below: the body is built on the caller's thread, moved into the
// handler and sent on the client's thread. Send checks the state only there, so a request made too
// early is dropped without an event.
void NetClient::Login(const std::string& userName, const std::string& password,
                      const std::string& zone, const wire::Object& params) {
    wire::Object body;
    body.PutShort(k::Version, static_cast<int16_t>(wire::kProtocolVersion));
    body.PutUtfString(k::UserName, userName);
    body.PutUtfString(k::Password, password);
    body.PutUtfString(k::Zone, zone);
    body.PutObject(k::Params, params);
    asio::post(impl_->io,
               [impl = impl_, body = std::move(body)] { impl->Send(MessageKind::Login, body); });
}

void NetClient::Logout() {
    asio::post(impl_->io, [impl = impl_] { impl->Send(MessageKind::Logout, wire::Object()); });
}

void NetClient::SendExtensionRequest(const std::string& cmd, const wire::Object& params,
                                     int32_t roomId) {
    wire::Object body;
    body.PutUtfString(k::Command, cmd);
    body.PutObject(k::Params, params);
    // Room ids from 0 up are sent; a negative one leaves the field out.
    if (roomId >= 0) body.PutInt(k::RoomId, roomId);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::ExtensionRequest, body);
    });
}

void NetClient::CreateRoom(const NetRoomRequest& r) {
    wire::Object body;
    body.PutUtfString(k::Name, r.name);
    body.PutUtfString(k::Password, r.password);
    body.PutUtfString(k::Group, r.groupId);
    // Counts travel as 16-bit numbers, so they must not exceed 32767. The same holds for the
    // result limit, seconds and reply of the requests further down.
    body.PutShort(k::MaxUsers, static_cast<int16_t>(r.maxUsers));
    body.PutShort(k::MaxSpectators, static_cast<int16_t>(r.maxSpectators));
    body.PutBool(k::IsPrivate, r.isPrivate);
    body.PutBool(k::IsGame, r.isGame);
    body.PutShort(k::MinPlayers, static_cast<int16_t>(r.minPlayersToStart));
    body.PutBool(k::NotifyStart, r.notifyGameStarted);
    // Empty extension names are left out of the body rather than sent as empty texts.
    if (!r.extensionId.empty()) body.PutUtfString(k::ExtensionId, r.extensionId);
    if (!r.extensionClass.empty()) body.PutUtfString(k::ExtensionClass, r.extensionClass);
    body.PutObject(k::RoomProperties, r.properties);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::CreateRoom, body);
    });
}

void NetClient::JoinRoom(int32_t roomId, const std::string& password, int32_t leaveRoomId) {
    wire::Object body;
    body.PutInt(k::RoomId, roomId);
    body.PutUtfString(k::Password, password);
    // A negative id leaves the field out, so the request names no room to leave.
    if (leaveRoomId >= 0) body.PutInt(k::LeaveRoomId, leaveRoomId);
    asio::post(impl_->io,
               [impl = impl_, body = std::move(body)] { impl->Send(MessageKind::JoinRoom, body); });
}

void NetClient::QuickJoin(const std::string& expression, const std::vector<std::string>& groups,
                          int32_t leaveRoomId) {
    wire::Object body;
    body.PutUtfString(k::Expression, expression);
    body.PutUtfStringArray(k::Groups, groups);
    if (leaveRoomId >= 0) body.PutInt(k::LeaveRoomId, leaveRoomId);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::QuickJoin, body);
    });
}

void NetClient::LeaveRoom(int32_t roomId) {
    wire::Object body;
    // With a negative id the body stays empty and the request names no room.
    if (roomId >= 0) body.PutInt(k::RoomId, roomId);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::LeaveRoom, body);
    });
}

void NetClient::FindUsers(const std::string& name, int maxResults) {
    wire::Object body;
    body.PutUtfString(k::UserName, name);
    body.PutShort(k::MaxResults, static_cast<int16_t>(maxResults));
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::FindUsers, body);
    });
}

void NetClient::InviteUsers(const std::vector<std::string>& names, int seconds,
                            const wire::Object& params) {
    wire::Object body;
    body.PutUtfStringArray(k::UserNames, names);
    body.PutShort(k::Seconds, static_cast<int16_t>(seconds));
    body.PutObject(k::Params, params);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::InviteUsers, body);
    });
}

// The id is the one delivered with the Invitation event; it ties the answer to that invitation.
void NetClient::ReplyToInvitation(int32_t invitationId, int reply) {
    wire::Object body;
    body.PutInt(k::InvitationId, invitationId);
    body.PutShort(k::Reply, static_cast<int16_t>(reply));
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::InvitationReply, body);
    });
}

void NetClient::SendPrivateMessage(const std::string& text, int32_t toUserId,
                                   const wire::Object& params) {
    wire::Object body;
    body.PutUtfString(k::Text, text);
    // Sent even when negative, unlike the optional room ids above, so callers must pass a real
    // user id.
    body.PutInt(k::ToUserId, toUserId);
    body.PutObject(k::Params, params);
    asio::post(impl_->io, [impl = impl_, body = std::move(body)] {
        impl->Send(MessageKind::PrivateMessage, body);
    });
}

}  // namespace platform
