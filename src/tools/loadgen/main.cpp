// hanvel-loadgen: N clients that connect to hanvel-server, log in, pair up in rooms
// and relay moves and acknowledgements, then report what they measured.
//
// Relay mode: each pair shares one "HanvelRelay" room (a server started with the
// setting match.relayRooms), which relays without checking. Both players send
// "game.mc" moves; the server relays every move to both; the opponent answers each with "game.ak",
// which the server relays to both as well. The round trip of a move is from its
// sending to the arrival of the opponent's acknowledgement (two relays).
// --rate R sends R moves a second in all, on a fixed schedule (open loop);
// --rate 0 keeps --window moves in flight per client (closed loop, for throughput).
// --idle only connects, logs in and holds the connections.

#include <sys/resource.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "asio/io_context.hpp"
#include "asio/ip/tcp.hpp"
#include "asio/post.hpp"
#include "asio/steady_timer.hpp"
#include "tools/loadgen/frame_link.h"
#include "tools/loadgen/latency.h"
#include "tools/loadgen/matches.h"
#include "wire/codec.h"

namespace {

namespace k = wire::key;
using wire::MessageKind;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using loadgen::NowUs;
using loadgen::Percentile;

// Defaults for the command line. main rounds an odd client count up to even unless idle is set,
// and fills an empty run tag from the clock.
struct Options {
    std::string host = "127.0.0.1";
    uint16_t port = 9933;
    int clients = 100;
    double rate = 0;  // moves per second in all; 0: closed loop
    int window = 4;
    double duration = 10;
    double warmup = 1;
    int threads = 1;
    bool idle = false;
    double hold = 5;
    int connectBatch = 500;  // connections opened per 10 ms, so the listener's queue keeps up
    std::string run;
};

// Counters are written by their worker and summed by the main thread.
struct Stats {
    // Atomic because the main thread polls these sums while the workers are still counting.
    std::atomic<int64_t> connected{0}, loggedIn{0}, paired{0}, errors{0};
    std::atomic<int64_t> movesSent{0}, acksSent{0}, relayedReceived{0};
    // A zero in firstConnectUs means no connection was started yet. Each login overwrites
    // lastLoginUs, so it ends up holding the latest.
    std::atomic<int64_t> firstConnectUs{0}, lastLoginUs{0};
    // Plain vectors, touched just on the worker's own thread; main copies them through a task
    // posted there.
    std::vector<uint32_t> rttUs;
    std::vector<uint32_t> echoUs;  // one relay: a move's return to its own sender
};

class Worker;

// One simulated player. Once the threads run, its changing state belongs to its worker's thread
// alone; other threads reach it by posting to that worker. Even indexes create the room and odd
// ones join it, and index % 2 is also the side number sent as "si".
struct Client {
    int index = 0;
    Worker* worker = nullptr;
    loadgen::FrameLink link;
    bool loggedIn = false, inRoom = false, ready = false;
    int32_t roomId = -1;
    // Stays -1 until the partner's room is known, which can happen before this client's own login
    // has finished.
    int32_t partnerRoomId = -1;  // the room to join once logged in
    int32_t nextMi = 1;
    int inFlight = 0;
    int64_t nextSendUs = 0;
    // A ring of send times in which 0 means nothing is awaited. Id 5000 uses slot 5000 - 4096 =
    // 904. The largest window, 1000, is well below the size, so moves in flight in closed loop do
    // not normally collide.
    std::vector<int64_t> sentAt = std::vector<int64_t>(4096, 0);  // by message id modulo the size
    Client* partner = nullptr;
};

// Set by the main thread and read by the workers: samples are taken only while it is true, which
// keeps the warm-up out of the results.
std::atomic<bool> gMeasuring{false};
// Raised once and never lowered. It stops new moves and acknowledgements, and makes read failures
// count as the expected end of the run.
std::atomic<bool> gStopSending{false};
// Counts each pair once, through its even client; main waits on it before the relay starts.
std::atomic<int64_t> gReadyPairs{0};

// An io_context with the clients that live on it. One thread runs the context, so handlers of
// these clients never overlap and need no locks. Calls from elsewhere have to go through
// asio::post on io.
class Worker {
public:
    Worker(const Options& o, tcp::resolver::results_type endpoints)
        : opt(o), endpoints_(endpoints), timer_(io) {}

    asio::io_context io;
    Stats stats;
    std::vector<Client*> clients;
    // A reference, so the Options object in main has to outlive the worker.
    const Options& opt;

    // Runs on the worker's thread. The callbacks are set before Connect because reading starts as
    // soon as the connection stands.
    void Start(Client* c) {
        if (stats.firstConnectUs == 0) stats.firstConnectUs = NowUs();
        c->link.onMessage = [this, c](const wire::Message& m) { Handle(c, m); };
        c->link.onFail = [this, c](loadgen::FrameLink::Failure f, const std::string& why) {
            // Closing the sockets at the end makes pending reads fail, which is no error. Failures
            // of other kinds count at any time.
            if (f != loadgen::FrameLink::Failure::Read || !gStopSending) Fail(c, why);
        };
        c->link.Connect(io, endpoints_, [this, c] {
            stats.connected++;
            wire::Object params;
            // The index sets the clients of one run apart, and the run tag separates runs.
            // snprintf cuts the text at 47 characters; a default tag of 8 digits gives 30.
            char secret[48];
            std::snprintf(secret, sizeof secret, "loadgen-%s-%06d-secret", opt.run.c_str(),
                          c->index);
            params.PutUtfString("pwd", secret).PutInt("vi", 1).PutUtfString("rd", "L");
            Send(c, MessageKind::Login,
                 wire::Object()
                     .PutUtfString(k::UserName, "guest")
                     .PutUtfString(k::Password, "1")
                     .PutUtfString(k::Zone, "Hanvel")
                     .PutObject(k::Params, params));
        });
    }

    // Arms a timer for a single tick and calls itself after each one. Ticks may come later than 1
    // ms apart; Tick makes up for the delay from the schedule.
    void StartTicking() {
        if (stopped_) return;
        timer_.expires_after(std::chrono::milliseconds(1));
        timer_.async_wait([this](asio::error_code ec) {
            if (ec || stopped_) return;
            Tick();
            StartTicking();
        });
    }

    // Posted, because the timer and the sockets may be used only on the worker's own thread.
    void Stop() {
        asio::post(io, [this] {
            stopped_ = true;  // a tick already queued must not arm the timer again
            timer_.cancel();
            for (Client* c : clients) c->link.Close();
        });
    }

private:
    void Fail(Client* c, const std::string& why) {
        // One broken connection can report several failures, such as a read and a write. Only the
        // first counts, so errors is at most one per client, which main's wait for the set-up
        // relies on.
        if (c->link.closed) return;
        c->link.closed = true;
        stats.errors++;
        // Prints at most five messages per worker, so that a server that is down does not flood
        // the terminal.
        if (stats.errors <= 5)
            std::fprintf(stderr, "loadgen: client %d: %s\n", c->index, why.c_str());
    }

    void Send(Client* c, MessageKind kind, const wire::Object& body) { c->link.Send(kind, body); }

    // Reacts to each frame and thereby drives the set-up: after login the even client creates a
    // room, its RoomJoin sends the room id to the odd client, and the odd client's RoomJoin makes
    // both ready. After that it answers moves and times the round trips.
    void Handle(Client* c, const wire::Message& m) {
        switch (m.kind) {
            case MessageKind::LoginOk:
                c->loggedIn = true;
                stats.loggedIn++;
                stats.lastLoginUs = NowUs();
                if (opt.idle) return;
                // The room id may have arrived before this login, when JoinPartner could only
                // store it; the join is sent now.
                if (c->partnerRoomId >= 0) JoinPartner(c, c->partnerRoomId);
                if (c->index % 2 == 0) {
                    wire::Object room;
                    room.PutUtfString(k::Name, "lg_" + opt.run + "_" + std::to_string(c->index))
                        .PutUtfString(k::Group, "loadgen")
                        .PutShort(k::MaxUsers, 2)
                        .PutUtfString(k::ExtensionId, "HanvelRelay");
                    Send(c, MessageKind::CreateRoom, room);
                }
                return;
            case MessageKind::LoginError:
                return Fail(c, "login refused: " + m.body.GetUtfStringOr(k::ErrorMessage, ""));
            case MessageKind::RoomJoin:
                c->roomId = m.body.GetIntOr(k::RoomId, -1);
                c->inRoom = true;
                if (c->index % 2 == 0 && c->partner) {
                    Client* p = c->partner;
                    int32_t id = c->roomId;
                    // The partner usually lives on another worker, so its state is changed by a
                    // task on that worker's context. The lambda copies the pointer and the id.
                    asio::post(p->worker->io, [p, id] { p->worker->JoinPartner(p, id); });
                } else if (c->index % 2 == 1) {
                    // The odd client comes in last, so its join completes the pair. Each of the
                    // two is marked on its own worker's thread.
                    MarkReady(c);
                    Client* p = c->partner;
                    asio::post(p->worker->io, [p] { p->worker->MarkReady(p); });
                }
                return;
            case MessageKind::RoomJoinError:
            case MessageKind::RoomCreationError:
                return Fail(c, "room: " + m.body.GetUtfStringOr(k::ErrorMessage, ""));
            case MessageKind::ExtensionResponse: {
                const std::string* cmd = m.body.GetUtfString(k::Command);
                const wire::Object* p = m.body.GetObject(k::Params);
                if (!cmd || !p) return;
                if (gMeasuring) stats.relayedReceived++;
                int32_t mi = p->GetIntOr("mi", 0);
                int32_t from = p->GetIntOr("si", -1);
                int32_t me = c->index % 2;
                // The client's own move has come back after one relay. The slot is read but not
                // cleared, since the acknowledgement still needs it.
                if (*cmd == "mc" && from == me && gMeasuring) {
                    int64_t t = c->sentAt[static_cast<size_t>(mi) % c->sentAt.size()];
                    if (t > 0)
                        stats.echoUs.push_back(
                            static_cast<uint32_t>(std::min<int64_t>(NowUs() - t, UINT32_MAX)));
                }
                // The answer repeats the move's id but carries this client's side, so the sender
                // sees an "ak" from the other side and can find its send time.
                if (*cmd == "mc" && from != me) {
                    if (!gStopSending) {
                        Send(c, MessageKind::ExtensionRequest,
                             wire::Object()
                                 .PutUtfString(k::Command, "game.ak")
                                 .PutObject(k::Params,
                                            wire::Object().PutInt("mi", mi).PutInt("si", me))
                                 .PutInt(k::RoomId, c->roomId));
                        stats.acksSent++;
                    }
                } else if (*cmd == "ak" && from != me) {
                    // A reference, so that the slot can be cleared below. A repeated
                    // acknowledgement then finds 0 and is ignored; otherwise it would add a second
                    // sample and, in closed loop, an extra move.
                    int64_t& t = c->sentAt[static_cast<size_t>(mi) % c->sentAt.size()];
                    if (t > 0) {
                        // The slot is freed and the next move sent even outside the measured time;
                        // just the sample depends on the flag. Samples are held at the 32-bit
                        // maximum, about 71 minutes in microseconds.
                        if (gMeasuring)
                            stats.rttUs.push_back(
                                static_cast<uint32_t>(std::min<int64_t>(NowUs() - t, UINT32_MAX)));
                        t = 0;
                        c->inFlight--;
                        // In closed loop each acknowledgement releases one new move, which keeps
                        // the number in flight at the window size.
                        if (opt.rate <= 0 && !gStopSending) SendMove(c);
                    }
                }
                return;
            }
            case MessageKind::Disconnect:
                return Fail(c, "server closed: " + m.body.GetUtfStringOr(k::Reason, ""));
            default:
                return;
        }
    }

public:
    // Must run on c's own worker. Login and room id can come in either order: the id is stored,
    // and whichever comes second sends the request.
    void JoinPartner(Client* c, int32_t roomId) {
        c->partnerRoomId = roomId;
        if (c->loggedIn) Send(c, MessageKind::JoinRoom, wire::Object().PutInt(k::RoomId, roomId));
    }

    void MarkReady(Client* c) {
        // A second call changes nothing, so the pair counters cannot go up twice for one client.
        if (c->ready) return;
        c->ready = true;
        if (c->index % 2 == 0) {
            stats.paired++;
            gReadyPairs++;
        }
    }

    // Starts the sending phase for this worker's clients.
    void BeginSending() {
        asio::post(io, [this] {
            int64_t now = NowUs();
            int n = 0;
            for (Client* c : clients) {
                if (!c->ready) continue;
                if (opt.rate > 0) {
                    double perClient = opt.rate / std::max(1, opt.clients);
                    // With a rate of 1000 and 100 clients each sends 10 moves a second, so the
                    // interval is 100000 microseconds.
                    int64_t interval = static_cast<int64_t>(1e6 / perClient);
                    // n counts ready clients only. The second one starts 100000 / 97 = 1030
                    // microseconds after the first, and the 98th shares the first one's time
                    // again.
                    c->nextSendUs = now + (interval * (n++ % 97)) / 97;  // spread the first sends
                } else {
                    // Fills the window once; from then on the acknowledgements in Handle keep it
                    // full.
                    for (int i = 0; i < opt.window; ++i) SendMove(c);
                }
            }
            if (opt.rate > 0) StartTicking();
        });
    }

private:
    void SendMove(Client* c) {
        if (c->link.closed || !c->ready) return;
        int32_t mi = c->nextMi++;
        int64_t& slot = c->sentAt[static_cast<size_t>(mi) % c->sentAt.size()];
        // The slot was last used 4096 ids ago, so move 4097 finds the time of move 1 here if that
        // was never acknowledged.
        if (slot != 0) c->inFlight--;  // an old move never acknowledged: forget it
        // Taken before the frame is queued, so time spent waiting behind an earlier write is part
        // of the measured latency.
        slot = NowUs();
        c->inFlight++;
        wire::Object move;
        // The coordinates merely vary with the id and follow no game: id 8 goes from column 8 to
        // column 0.
        move.PutInt("gx", mi % 9).PutInt("gy", 0).PutInt("tgx", (mi + 1) % 9).PutInt("tgy", 2);
        move.PutInt("si", c->index % 2).PutInt("mi", mi);
        Send(c, MessageKind::ExtensionRequest,
             wire::Object()
                 .PutUtfString(k::Command, "game.mc")
                 .PutObject(k::Params, move)
                 .PutInt(k::RoomId, c->roomId));
        stats.movesSent++;
    }

    // Sends what has fallen due for each client. The rate is divided by all clients, not just the
    // ready ones, so the share of a failed client is not made up by the others.
    void Tick() {
        if (gStopSending) return;
        int64_t now = NowUs();
        double perClient = opt.rate / std::max(1, opt.clients);
        int64_t interval = static_cast<int64_t>(1e6 / perClient);
        for (Client* c : clients) {
            if (!c->ready || c->link.closed) continue;
            // The schedule advances by whole intervals and not from the current time, so a late
            // tick catches up. At 100 ms intervals, a client 250 ms behind sends three moves at
            // once. Slow replies therefore do not lower the offered load.
            while (c->nextSendUs <= now) {
                SendMove(c);
                c->nextSendUs += interval;
            }
        }
    }

    tcp::resolver::results_type endpoints_;
    asio::steady_timer timer_;
    bool stopped_ = false;
};

// User and system time of the whole process, all threads together, so its growth can exceed the
// elapsed time when several workers are busy.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

// Runs in phases: options, address check, connecting and pairing, then either holding or warm-up
// and measuring, then shutdown and the report. Match mode leaves after the address check and
// returns the result of RunMatches. A refused address gives exit code 2.
int main(int argc, char** argv) {
    Options o;
    CLI::App app{"hanvel-loadgen: concurrent clients against hanvel-server (loopback only)"};
    app.add_option("--host", o.host, "server address; must be loopback (127.0.0.0/8 or ::1)");
    app.add_option("--port", o.port, "server port");
    app.add_option("--clients", o.clients, "number of clients (pairs are formed from even counts)")
        ->check(CLI::Range(1, 60000));
    app.add_option("--rate", o.rate, "moves per second in all, open loop; 0 = closed loop")
        ->check(CLI::Range(0.0, 1e7));
    app.add_option("--window", o.window, "moves in flight per client in closed loop")
        ->check(CLI::Range(1, 1000));
    app.add_option("--duration", o.duration, "seconds of measured relay")
        ->check(CLI::Range(0.1, 600.0));
    app.add_option("--warmup", o.warmup, "seconds of relay before measuring")
        ->check(CLI::Range(0.0, 60.0));
    app.add_option("--threads", o.threads, "loadgen threads")->check(CLI::Range(1, 64));
    app.add_flag("--idle", o.idle, "only connect, log in and hold");
    app.add_option("--hold", o.hold, "seconds to hold idle connections")
        ->check(CLI::Range(0.0, 600.0));
    app.add_option("--run", o.run, "tag for account secrets and room names (default: time)");
    loadgen::MatchOptions mo;
    std::string zones = "NR1,CN1";
    app.add_option("--matches", mo.matches,
                   "play N concurrent matches through the lobby, the start and the server's "
                   "checks (2N clients) instead of the relay")
        ->check(CLI::Range(1, 30000));
    app.add_option("--zones", zones, "with --matches: zone codes the matches are spread over")
        ->capture_default_str();
    app.add_option("--move-interval", mo.moveInterval,
                   "with --matches: seconds between the moves of a match (0: at once)")
        ->check(CLI::Range(0.0, 60.0));
    app.add_flag("--relay-only", mo.relayOnly,
                 "with --matches: the same matches in unchecked relay rooms (the server needs "
                 "the setting match.relayRooms)");
    app.add_flag("--end-mix", mo.endMix,
                 "with --matches: end matches by resignations, conceded chasing losses and "
                 "accepted draws too, not only by king captures");
    app.add_option("--setup", mo.setupSeconds, "with --matches: seconds allowed for the start")
        ->check(CLI::Range(1.0, 600.0));
    CLI11_PARSE(app, argc, argv);
    const bool matchMode = app.count("--matches") > 0;
    // The last eight digits of the microsecond clock, so that runs started at different moments
    // usually get different room names and accounts.
    if (o.run.empty()) o.run = std::to_string(NowUs() % 100000000);
    // The relay needs whole pairs, so 7 clients become 8. Idle clients need no partner and keep
    // their number.
    if (!o.idle && o.clients % 2) o.clients++;

    asio::io_context resolveIo;
    tcp::resolver resolver(resolveIo);
    asio::error_code ec;
    auto endpoints = resolver.resolve(o.host, std::to_string(o.port), ec);
    if (ec) {
        std::fprintf(stderr, "loadgen: cannot resolve %s: %s\n", o.host.c_str(),
                     ec.message().c_str());
        return 2;
    }
    // A name can resolve to several addresses, and connecting tries them in turn, so a single one
    // outside loopback rejects the whole run.
    for (const auto& e : endpoints) {
        if (!e.endpoint().address().is_loopback()) {
            std::fprintf(stderr,
                         "loadgen: %s is not a loopback address; load goes to loopback only\n",
                         o.host.c_str());
            return 2;
        }
    }

    if (matchMode) {
        mo.zones.clear();
        // Empty pieces are dropped: "NR1,,CN1" gives two zones. If nothing is left, one default
        // zone is used.
        std::stringstream ss(zones);
        for (std::string z; std::getline(ss, z, ',');)
            if (!z.empty()) mo.zones.push_back(z);
        if (mo.zones.empty()) mo.zones = {"NR1"};
        mo.duration = o.duration;
        mo.warmup = o.warmup;
        mo.threads = o.threads;
        mo.run = o.run;
        return loadgen::RunMatches(mo, endpoints);
    }

    // Declared before clients so that it is destroyed after them: the sockets inside the clients
    // must go before the io_context they belong to.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < o.threads; ++i) workers.push_back(std::make_unique<Worker>(o, endpoints));
    std::vector<std::unique_ptr<Client>> clients(static_cast<size_t>(o.clients));
    // With two threads, clients 0 and 3 go to worker 0 and clients 1 and 2 to worker 1, so both
    // pairs are split. With one thread everything lands on worker 0.
    for (int i = 0; i < o.clients; ++i) {
        clients[i] = std::make_unique<Client>();
        clients[i]->index = i;
        // Partners live on different workers when there are several, as real players would.
        clients[i]->worker = workers[static_cast<size_t>((i / 2 + (i % 2)) % o.threads)].get();
        clients[i]->worker->clients.push_back(clients[i].get());
    }
    // The links are set before any thread starts and do not change later, so workers can read them
    // without a lock.
    for (int i = 0; i + 1 < o.clients; i += 2) {
        clients[i]->partner = clients[i + 1].get();
        clients[i + 1]->partner = clients[i].get();
    }
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // Without a guard, run() would return at once because no work is queued yet, and the tasks
    // posted below would never be carried out.
    for (auto& w : workers) guards.push_back(asio::make_work_guard(w->io));
    std::vector<std::thread> threads;
    // Captures a reference to the vector's element, which stays valid because workers does not
    // grow any more.
    for (auto& w : workers) threads.emplace_back([&w] { w->io.run(); });

    double cpuStart = CpuSeconds();
    int64_t startUs = NowUs();
    // 1200 clients are started as 500, 500 and 200, with a pause of 10 ms after each batch.
    for (int i = 0; i < o.clients; i += o.connectBatch) {
        for (int j = i; j < std::min(o.clients, i + o.connectBatch); ++j) {
            Client* c = clients[j].get();
            asio::post(c->worker->io, [c] { c->worker->Start(c); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Takes a pointer to one of the Stats counters and adds it up over the workers. They keep
    // counting meanwhile, so the sum is a snapshot.
    auto total = [&](auto field) {
        int64_t sum = 0;
        for (auto& w : workers) sum += (w->stats.*field).load();
        return sum;
    };
    // Wait for the logins (and pairs), at most 120 s.
    int64_t want = o.idle ? o.clients : o.clients / 2;
    auto setupDeadline = Clock::now() + std::chrono::seconds(120);
    int polls = 0;
    while (Clock::now() < setupDeadline) {
        int64_t have = o.idle ? total(&Stats::loggedIn) : gReadyPairs.load();
        // Also stops when no client is left to wait for. With 100 clients, 49 pairs and 2 errors
        // make 98 + 2 = 100, so the loop ends without using up the 120 seconds.
        if (have >= want || (o.idle ? have : 2 * have) + total(&Stats::errors) >= o.clients) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // 100 polls of 20 ms each, so a progress line appears about every two seconds.
        if (++polls % 100 == 0)
            std::fprintf(stderr,
                         "loadgen: %lld connected, %lld logged in, %lld pairs, %lld errors\n",
                         (long long)total(&Stats::connected), (long long)total(&Stats::loggedIn),
                         (long long)gReadyPairs.load(), (long long)total(&Stats::errors));
    }
    int64_t loginsUs = 0;
    for (auto& w : workers) loginsUs = std::max(loginsUs, w->stats.lastLoginUs.load());
    // Becomes the time from the start to the last login. If nobody logged in it is negative, and
    // the check below reports a rate of 0.
    loginsUs -= startUs;

    nlohmann::json report;
    report["clients"] = o.clients;
    report["threads"] = o.threads;
    report["logged_in"] = total(&Stats::loggedIn);
    report["logins_per_second"] = loginsUs > 0 ? total(&Stats::loggedIn) / (loginsUs / 1e6) : 0.0;
    report["errors"] = 0;

    if (o.idle) {
        std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(o.hold * 1000)));
        int64_t held = 0;
        for (auto& w : workers) {
            // The clients may be inspected only on their worker's thread, so the count is made
            // there and handed back. f.get() waits for it, which keeps p and the captured
            // references alive long enough.
            std::promise<int64_t> p;
            auto f = p.get_future();
            asio::post(w->io, [&w, &p] {
                int64_t n = 0;
                for (Client* c : w->clients) n += c->loggedIn && !c->link.closed;
                p.set_value(n);
            });
            held += f.get();
        }
        report["connections_held"] = held;
    } else {
        report["pairs"] = gReadyPairs.load();
        for (auto& w : workers) w->BeginSending();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(static_cast<int64_t>(o.warmup * 1000)));
        // The sent counters run from the first move on, so the warm-up part is noted here and
        // subtracted later. relayedReceived counts only while measuring and needs no such
        // correction.
        int64_t sentBefore = total(&Stats::movesSent) + total(&Stats::acksSent);
        double cpuBefore = CpuSeconds();
        gMeasuring = true;
        int64_t t0 = NowUs();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(static_cast<int64_t>(o.duration * 1000)));
        // Sampling ends before sending does, so the measured period lies wholly under load.
        gMeasuring = false;
        int64_t t1 = NowUs();
        double cpuMeasured = CpuSeconds() - cpuBefore;
        gStopSending = true;
        // Gives relays still under way a moment to arrive before the samples are collected.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::vector<uint32_t> rtt, echo;
        for (auto& w : workers) {
            std::promise<void> p;
            auto f = p.get_future();
            // Copies the samples on the thread that writes them. Waiting for each worker before
            // the next one also means that rtt and echo are never filled by two threads at once.
            asio::post(w->io, [&w, &rtt, &echo, &p] {
                rtt.insert(rtt.end(), w->stats.rttUs.begin(), w->stats.rttUs.end());
                echo.insert(echo.end(), w->stats.echoUs.begin(), w->stats.echoUs.end());
                p.set_value();
            });
            f.wait();
        }
        // Percentile picks by position and needs ascending order; the maximum is read from the end
        // of the same list.
        std::sort(rtt.begin(), rtt.end());
        std::sort(echo.begin(), echo.end());
        double seconds = (t1 - t0) / 1e6;
        report["mode"] = o.rate > 0 ? "open loop" : "closed loop";
        report["rate_requested"] = o.rate;
        report["seconds"] = seconds;
        report["requests_per_second"] =
            (total(&Stats::movesSent) + total(&Stats::acksSent) - sentBefore) / seconds;
        report["relayed_per_second"] = total(&Stats::relayedReceived) / seconds;
        report["rtt_samples"] = rtt.size();
        report["rtt_ms"] = {{"p50", Percentile(rtt, 0.5)},
                            {"p99", Percentile(rtt, 0.99)},
                            {"p999", Percentile(rtt, 0.999)},
                            {"max", rtt.empty() ? 0.0 : rtt.back() / 1000.0}};
        report["echo_ms"] = {{"p50", Percentile(echo, 0.5)},
                             {"p99", Percentile(echo, 0.99)},
                             {"p999", Percentile(echo, 0.999)}};
        report["loadgen_cpu_share"] = cpuMeasured / seconds;  // 1.0 = one core busy the whole time
    }
    report["errors"] = total(&Stats::errors);
    report["loadgen_cpu_seconds"] = CpuSeconds() - cpuStart;

    // Idle runs have not raised this flag yet. It has to be up before the sockets close, or the
    // failing reads would be reported as errors.
    gStopSending = true;
    for (auto& w : workers) w->Stop();
    // Stop cancels the timers and closes the sockets, and dropping the guards then lets each run()
    // return when its last handler is done. With the guards still held, the joins would wait
    // forever.
    guards.clear();
    for (auto& t : threads) t.join();
    std::printf("%s\n", report.dump(2).c_str());
    // The exit code is 1 if any client failed, so a script can tell without reading the report.
    return report["errors"].get<int64_t>() == 0 ? 0 : 1;
}
