/*
 * Plays many two-player matches at once against a server, times each mover's own moves there and
 * back, and prints the totals as JSON. RunMatches builds pairs of players, spreads them over
 * workers with one thread each, waits for the matches to start, then measures for a fixed time.
 * After the connection, a player advances through replies and its timer: login, lobby, room,
 * board, moves, leaving, and back to the lobby. A player's state is touched on its worker's
 * thread, so work for a partner on another worker is posted there. Both sides keep their own board
 * and replay the relayed moves on it.
 */
#include "tools/loadgen/matches.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "asio/io_context.hpp"
#include "asio/post.hpp"
#include "asio/steady_timer.hpp"
#include "rules/match_state.h"
#include "rules/move_rules.h"
#include "rules/setup.h"
#include "tools/loadgen/frame_link.h"
#include "tools/loadgen/latency.h"
#include "wire/codec.h"
#include "wire/server_constants.h"

namespace loadgen {

namespace {

namespace k = wire::key;
using wire::MessageKind;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// These three are set by RunMatches on the main thread and read by the worker threads. The start
// time is stored before gMeasuring turns true, so a worker that sees the flag also sees a valid
// start.
std::atomic<bool> gMeasuring{false};
std::atomic<int64_t> gMeasureStartUs{0};
std::atomic<bool> gStop{false};

// How a match of --end-mix ends when the player's own plan comes first: on a move of the
// board (a king capture or a limit of the rules), or by a request after a few moves.
enum class Ending { Move, Resign, Concede, Draw, kCount };
// The names become the keys of "matches_ended_by" in the report, so they must differ from one
// another, or one count would overwrite another.
const char* EndingName(Ending e) {
    switch (e) {
        case Ending::Move:
            return "move";
        case Ending::Resign:
            return "resignation";
        case Ending::Concede:
            return "conceded chase";
        case Ending::Draw:
            return "accepted draw";
        default:
            return "?";
    }
}

// One set per worker. The main thread sums the atomics while the workers are still counting; the
// two vectors have no such protection and are read by a task posted to the worker.
struct Counters {
    std::atomic<int64_t> connected{0}, loggedIn{0}, started{0}, completed{0}, completedMeasured{0};
    std::array<std::atomic<int64_t>, size_t(Ending::kCount)> endedBy{};
    std::atomic<int64_t> validated{0}, validatedMeasured{0}, timeouts{0}, errors{0};
    // Both vectors grow together in OnMove, so index i in one belongs to index i in the other.
    std::vector<uint32_t> rttUs;      // worker thread only
    std::vector<uint32_t> rttSecond;  // beside each sample: the second of the run it came in
};

class Worker;

// RunMatches fills in the identity, zone, partner and seed before the threads start; from then on
// the worker's thread owns the rest. The stage decides which messages count: a late or repeated
// one that does not fit the stage is mostly dropped rather than treated as an error.
struct Player {
    enum class Stage { Connecting, Lobby, Room, Board, Playing, Leaving };

    int index = 0;
    Worker* worker = nullptr;
    std::string zone;
    rules::Variant variant = rules::Variant::Hanvel;
    FrameLink link;
    // The one timer serves both the retries in the lobby and the pauses between moves, which do
    // not overlap because they belong to different stages.
    std::unique_ptr<asio::steady_timer> timer;

    int32_t userId = -1;
    std::string name;
    // Seven entries, one for each piece type, in the order of the type values less one. They stay
    // at 1 unless the login reply brings others.
    std::vector<int32_t> ratios = std::vector<int32_t>(7, 1);
    Stage stage = Stage::Connecting;
    int32_t room = -1;
    int roomsCreated = 0;
    std::vector<int32_t> members;  // relay rooms: who is in the room
    Player* partner = nullptr;     // even players create the rooms, odd ones find them
    // May be filled before this player is back in the lobby; it is cleared when a room is joined.
    std::string roomToFind;        // odd players: the partner's new room
    int findTries = 0;

    int myIndex = -1;  // 0 moves first
    std::unique_ptr<rules::MatchState> state;
    // Id of the last move applied to the local board. Both sides count from 0 at the start of a
    // match, so the first move carries 1.
    int32_t lastMi = 0;
    // Counts the moves of both sides, not just this player's.
    int moves = 0;
    Ending plan = Ending::Move;  // --end-mix: how this player ends the match
    int planAfter = 0;           // after this many moves of the match
    int64_t sentAtUs = 0;
    std::mt19937 rng;
};

// Runs a share of the players on one io_context that a single thread drives, so its handlers do
// not overlap and the players need no locks. Stop and Playing are called from the main thread and
// FindRoom is posted by a partner's worker; the rest runs in handlers on this thread.
class Worker {
public:
    Worker(const MatchOptions& o, tcp::resolver::results_type e) : opt(o), endpoints_(e) {}

    asio::io_context io;
    Counters stats;
    std::vector<Player*> players;
    // Held by reference, so the options must outlive the worker.
    const MatchOptions& opt;

    // Must run on the worker's own thread, which is why RunMatches posts it. The callbacks keep
    // plain pointers to the player and the worker, so both have to stay alive until the thread is
    // joined.
    void Start(Player* p) {
        p->timer = std::make_unique<asio::steady_timer>(io);
        p->link.onMessage = [this, p](const wire::Message& m) { Handle(p, m); };
        p->link.onFail = [this, p](FrameLink::Failure, const std::string& why) { Fail(p, why); };
        p->link.Connect(io, endpoints_, [this, p] {
            stats.connected++;
            // The user name below is the same for all players; this string, built from the run
            // name and the index padded to six digits (7 gives 000007), is what tells them apart
            // at login.
            char secret[64];
            std::snprintf(secret, sizeof secret, "loadgen-m-%s-%06d-secret", opt.run.c_str(),
                          p->index);
            Send(p, MessageKind::Login,
                 wire::Object()
                     .PutUtfString(k::UserName, "guest")
                     .PutUtfString(k::Password, "1")
                     .PutUtfString(k::Zone, std::string(wire::kZoneName))
                     .PutObject(k::Params, wire::Object()
                                               .PutUtfString("pwd", secret)
                                               .PutInt("vi", 1)
                                               .PutUtfString("rd", "L")));
        });
    }

    // Posted, because timers and links may only be touched on the worker's thread. A player that
    // was not started has no timer yet, hence the test.
    void Stop() {
        asio::post(io, [this] {
            for (Player* p : players) {
                if (p->timer) p->timer->cancel();
                p->link.Close();
            }
        });
    }

    // Matches being played now (counted by their first movers).
    int64_t Playing() {
        // The count is taken inside the io_context because the stage and myIndex are plain fields.
        std::promise<int64_t> done;
        auto f = done.get_future();
        asio::post(io, [this, &done] {
            int64_t n = 0;
            for (Player* p : players) n += p->stage == Player::Stage::Playing && p->myIndex == 0;
            done.set_value(n);
        });
        return f.get();
    }

private:
    // Counts a player's failure once: marking the link as closed first makes later calls return
    // early, and also stops GoLobby and SendMove. Any error ends the set-up wait in RunMatches and
    // makes its result 1.
    void Fail(Player* p, const std::string& why) {
        if (p->link.closed || gStop) return;  // sockets closed at the end are not failures
        p->link.closed = true;
        stats.errors++;
        // The limit holds for each worker, so four workers can print up to 20 lines between them.
        if (stats.errors <= 5)
            std::fprintf(stderr, "loadgen: player %d: %s\n", p->index, why.c_str());
    }

    void Send(Player* p, MessageKind kind, const wire::Object& body) { p->link.Send(kind, body); }

    // Wraps a command for the room's extension. The current room id goes with it, so this is of
    // use only after RoomJoin has set it.
    void Ext(Player* p, const std::string& cmd, const wire::Object& params) {
        Send(p, MessageKind::ExtensionRequest,
             wire::Object()
                 .PutUtfString(k::Command, cmd)
                 .PutObject(k::Params, params)
                 .PutInt(k::RoomId, p->room));
    }

    // Setting a new expiry cancels the wait already pending on the player's timer, so only the
    // latest action survives. A cancelled wait arrives with an error code and does nothing. A
    // handler that was already queued still runs, so the actions check the stage again.
    void After(Player* p, double seconds, std::function<void()> f) {
        p->timer->expires_after(std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6)));
        p->timer->async_wait([f = std::move(f)](asio::error_code ec) {
            if (!ec && !gStop) f();
        });
    }

    // The lobby: the even player of each pair creates a room in the zone's group, and the
    // odd one quick-joins it by its name, as a lobby's quick join finds a free room.
    void GoLobby(Player* p) {
        if (gStop || p->link.closed) return;
        p->stage = Player::Stage::Lobby;
        p->room = -1;
        p->members.clear();
        // An odd player without a room name simply waits here; FindRoom starts the search when the
        // name comes. If the name came first, while the player was still leaving its old room, it
        // is used at once.
        if (p->index % 2 == 0) return CreateRoom(p);
        if (!p->roomToFind.empty()) QuickJoin(p);
    }

public:
    // Odd players, on their own worker: the partner's room is there to be found.
    void FindRoom(Player* p, std::string name) {
        p->roomToFind = std::move(name);
        p->findTries = 0;
        if (p->stage == Player::Stage::Lobby) QuickJoin(p);
    }

private:
    // The match on the exact name keeps pairs together, since other pairs have rooms in the same
    // group. A refusal comes back as RoomJoinError, which leads to another try.
    void QuickJoin(Player* p) {
        Send(p, MessageKind::QuickJoin,
             wire::Object()
                 .PutUtfString(k::Expression,
                               "$gameStarted == false and $isPrivate == false and $name == '" +
                                   p->roomToFind + "'")
                 .PutUtfStringArray(k::Groups, {p->zone}));
    }

    void CreateRoom(Player* p) {
        Send(p, MessageKind::CreateRoom,
             wire::Object()
                 .PutUtfString(k::Name, p->zone + "_" + opt.run + "_" + std::to_string(p->index) +
                                            "_" + std::to_string(p->roomsCreated++))
                 .PutUtfString(k::Group, p->zone)
                 .PutShort(k::MaxUsers, 2)
                 .PutUtfString(k::ExtensionId,
                               opt.relayOnly ? "HanvelRelay" : std::string(wire::kRoomExtensionId))
                 .PutUtfString(k::ExtensionClass, std::string(wire::kRoomExtensionClass)));
    }

    // Receives what the link delivers and moves the player through its stages; the extension's own
    // commands go on to OnMatchMessage.
    void Handle(Player* p, const wire::Message& m) {
        switch (m.kind) {
            case MessageKind::LoginOk: {
                p->userId = m.body.GetIntOr(k::UserId, -1);
                p->name = m.body.GetUtfStringOr(k::UserName, "");
                stats.loggedIn++;
                if (const wire::Object* data = m.body.GetObject(k::Params)) {
                    // Reads up to seven comma-separated numbers. With "3,1,4" the first three
                    // ratios are replaced and the other four stay at 1; text that is not a number
                    // becomes 0.
                    std::stringstream ss(data->GetUtfStringOr("br", ""));
                    int i = 0;
                    for (std::string piece; std::getline(ss, piece, ',') && i < 7; ++i)
                        p->ratios[static_cast<size_t>(i)] = std::atoi(piece.c_str());
                }
                return GoLobby(p);
            }
            case MessageKind::LoginError:
                return Fail(p, "login refused: " + m.body.GetUtfStringOr(k::ErrorMessage, ""));
            case MessageKind::RoomJoinError:
                // Not there yet (or busy): look again shortly.
                if (p->stage != Player::Stage::Lobby || p->roomToFind.empty()) return;
                // With 10 ms between tries, the player gives up after about 5 seconds plus the
                // time of the round trips.
                if (++p->findTries > 500) return Fail(p, "the partner's room is never found");
                return After(p, 0.01, [this, p] {
                    if (p->stage == Player::Stage::Lobby) QuickJoin(p);
                });
            case MessageKind::RoomCreationError:
                return Fail(p, "room: " + m.body.GetUtfStringOr(k::ErrorMessage, ""));
            case MessageKind::RoomJoin: {
                p->room = m.body.GetIntOr(k::RoomId, -1);
                p->stage = Player::Stage::Room;
                // Cleared so that the next visit to the lobby waits for a new name instead of
                // searching for this room again.
                p->roomToFind.clear();
                p->members.clear();
                if (auto ids = m.body.GetIntArray(k::UserIds)) p->members = *ids;
                // The room exists once its creator has joined it, so this is the moment to tell
                // the odd partner. It may live on another thread, so the name is copied into a
                // task for that thread.
                if (p->index % 2 == 0) {
                    Player* q = p->partner;
                    std::string name = m.body.GetUtfStringOr(k::Name, "");
                    asio::post(q->worker->io, [q, name] { q->worker->FindRoom(q, name); });
                }
                // With validation, the match begins when the server answers with "ig". In relay
                // mode the players pair themselves: the creator is alone here and waits for
                // UserEnterRoom, while the joiner already sees two members.
                if (!opt.relayOnly)
                    Ext(p, "init.i",
                        wire::Object()
                            .PutUtfString("pnn", "lg" + std::to_string(p->index))
                            .PutInt("gt", 0)
                            .PutInt("vi", 1)
                            .PutInt("fpt", 0));
                else if (p->members.size() == 2)
                    RelayPaired(p);
                return;
            }
            case MessageKind::UserEnterRoom:
                if (p->stage != Player::Stage::Room || !opt.relayOnly) return;
                p->members.push_back(m.body.GetIntOr(k::UserId, -1));
                if (p->members.size() == 2) RelayPaired(p);
                return;
            case MessageKind::UserExitRoom:
                // An opponent gone before the first move: look for another one.
                if (p->stage == Player::Stage::Board || p->stage == Player::Stage::Room) Leave(p);
                return;
            case MessageKind::RoomLeft:
                // Closes the loop: the player goes back to the lobby for its next match. The stage
                // test ignores a RoomLeft that Leave did not ask for.
                if (p->stage == Player::Stage::Leaving) GoLobby(p);
                return;
            case MessageKind::ExtensionResponse: {
                const std::string* cmd = m.body.GetUtfString(k::Command);
                const wire::Object* params = m.body.GetObject(k::Params);
                if (cmd && params) OnMatchMessage(p, *cmd, *params);
                return;
            }
            case MessageKind::Disconnect:
                return Fail(p, "server closed: " + m.body.GetUtfStringOr(k::Reason, ""));
            default:
                return;
        }
    }

    // Both sides pick the lower user id as first mover from the same two ids, so they agree
    // without a message. Ids 12 and 9 make the player with 9 index 0.
    void RelayPaired(Player* p) {
        p->myIndex = p->userId == *std::min_element(p->members.begin(), p->members.end()) ? 0 : 1;
        BeginMatch(p);
    }

    // Resets everything that belongs to one match, then lets the first mover lay out the board and
    // send it. The second mover stops after the reset and builds its board from "bi". myIndex must
    // be set before the call.
    void BeginMatch(Player* p) {
        p->stage = Player::Stage::Board;
        p->state = std::make_unique<rules::MatchState>(p->variant);
        p->lastMi = 0;
        p->moves = 0;
        if (opt.endMix) {
            p->plan = static_cast<Ending>(p->rng() % size_t(Ending::kCount));
            // Gives 4 to 43 moves. The plan is drawn by each player on its own, so the match ends
            // by whichever plan comes due first, or on the board before that.
            p->planAfter = 4 + static_cast<int>(p->rng() % 40);
        }
        if (p->myIndex != 0) return;
        stats.started++;
        // The layout is drawn from the player's seeded generator, so the same sequence of draws
        // gives the same layouts.
        rules::SeededIntSource random(p->rng());
        rules::StartOrder order = rules::InitBoard(p->state->board, random);
        std::vector<int32_t> chl;
        // This variant has a fixed order that the receiver fills in by itself, so the list carries
        // only a placeholder.
        if (p->variant == rules::Variant::ChineseChess)
            chl = {0};
        else
            chl.assign(order.begin(), order.end());
        Ext(p, "init.bi", wire::Object().PutIntArray("chl", chl).PutBool("sp", false));
    }

    // Drives a match by the extension's commands: "ig" gives the seats, "bi" the layout, "sg" the
    // start, and "mc" each move. The commands that end a match count only while it is being
    // played.
    void OnMatchMessage(Player* p, const std::string& cmd, const wire::Object& params) {
        if (cmd == "ig") {
            const auto* ids = params.GetUtfStringArray("id");
            if (!ids || ids->size() != 2) return Fail(p, "\"ig\" without two ids");
            p->myIndex = (*ids)[0] == p->name ? 0 : 1;  // no bidding: position 0 moves first
            return BeginMatch(p);
        }
        if (cmd == "bi") {
            if (p->myIndex != 1 || p->stage != Player::Stage::Board) return;
            rules::StartOrder order{};
            if (p->variant == rules::Variant::ChineseChess) {
                for (int i = 0; i < rules::kChessCount; ++i)
                    order[i] = static_cast<rules::ChessId>(i);
            } else {
                const auto* chl = params.GetIntArray("chl");
                if (!chl) return Fail(p, "\"bi\" without \"chl\"");
                std::vector<int> values(chl->begin(), chl->end());
                // Yields nothing when the values do not form a layout, which fails the player
                // instead of starting with boards that differ.
                auto read = rules::StartOrderFromOriginalIndexes(values);
                if (!read) return Fail(p, "\"bi\" without a layout");
                order = *read;
            }
            // Rebuilds the first mover's board. Both copies must agree in order and in which
            // pieces lie face up, since OnMove checks each relayed move against the local one.
            // Chinese chess turns every piece up; otherwise only the piece at place 15 of each set
            // is turned.
            rules::Board& board = p->state->board;
            board.Clear();
            rules::FillGrids(board, order, false);
            for (int i = 0; i < rules::kChessCount; ++i)
                if (board.IsChineseChess() || i % rules::kSetSize == 15) board.Flip(order[i]);
            // Sent only once the second mover's board is ready, so play cannot begin before both
            // sides can apply moves.
            Ext(p, "init.sg",
                wire::Object().PutUtfString("zn", p->zone).PutUtfString("zt", "N").PutInt("zb", 0));
            return;
        }
        if (cmd == "sg") {
            if (p->stage != Player::Stage::Board) return;
            // Leaving the Board stage here also makes a repeated "sg" harmless; otherwise the
            // first mover would schedule its move twice.
            p->stage = Player::Stage::Playing;
            if (p->myIndex == 0) ScheduleMove(p);
            return;
        }
        // Passed on before the stage test below, as OnMove makes the same test itself.
        if (cmd == "mc") return OnMove(p, params);
        if (p->stage != Player::Stage::Playing) return;
        // The ends a player asks for, relayed by the server to both.
        if (cmd == "rs") return Ended(p, Ending::Resign);
        if (cmd == "fr") return Ended(p, Ending::Concede);
        // The offerer sees its own index and does nothing; the other side accepts at once.
        if (cmd == "dr" && params.GetIntOr("pi", -1) != p->myIndex)
            return Ext(p, "game.dy", wire::Object().PutBool("dyr", true).PutInt("pi", p->myIndex));
        if (cmd == "dy") {
            if (params.GetBoolOr("dyr", false)) return Ended(p, Ending::Draw);
            // After a refusal the match goes on. The offerer had stopped in place of its move, so
            // the player whose turn it is must be set going again.
            if (rules::Index(p->state->currentPlayer) == p->myIndex) ScheduleMove(p);
        }
        if (cmd == "fe" || cmd == "sbf") {
            // Only the first mover counts, so one match adds one timeout. Such a match is not
            // added to the completed ones.
            if (p->myIndex == 0) stats.timeouts++;
            return Leave(p);
        }
    }

    // Applies a relayed move to the local board, for the mover as well as the opponent. The mover
    // does not touch its board when sending, so the return of its own move both advances its game
    // and gives the round-trip time.
    void OnMove(Player* p, const wire::Object& m) {
        if (p->stage != Player::Stage::Playing) return;
        const int32_t mi = m.GetIntOr("mi", 0);
        if (mi == p->lastMi) return;  // a resend
        // Ids must rise by one. After move 4, another 4 is dropped and 6 is an error, because a
        // missed move would leave the two boards different.
        if (mi != p->lastMi + 1) return Fail(p, "move id " + std::to_string(mi) + " out of order");
        const int si = m.GetIntOr("si", -1);
        rules::Point from{m.GetIntOr("gx", -1), m.GetIntOr("gy", -1)};
        rules::Point to{m.GetIntOr("tgx", -1), m.GetIntOr("tgy", -1)};
        // The second mover sends coordinates as seen from its own side, so they are mirrored back
        // to the shared orientation before they are applied.
        if (si == 1) {
            from = from.Mirrored();
            to = to.Mirrored();
        }
        rules::MoveOutcome out = p->state->MoveChess(from, to);
        if (out.result == rules::MoveResult::Illegal)
            return Fail(p, "a relayed move is illegal here");
        p->lastMi = mi;
        p->moves++;
        if (si == p->myIndex) {
            stats.validated++;
            // Samples count by the time of their return: a move sent during warm-up that comes
            // back after the start is included.
            if (gMeasuring) {
                stats.validatedMeasured++;
                const int64_t now = NowUs();
                stats.rttUs.push_back(
                    static_cast<uint32_t>(std::min<int64_t>(now - p->sentAtUs, UINT32_MAX)));
                // Whole seconds since the start, so a reply after 2.4 s falls into second 2. The
                // lower bound of 0 keeps the cast to unsigned from wrapping.
                stats.rttSecond.push_back(
                    static_cast<uint32_t>(std::max<int64_t>(0, now - gMeasureStartUs) / 1000000));
            }
        } else {
            // Only the opponent's moves are acknowledged; the player's own returning move is not.
            Ext(p, "game.ak", wire::Object().PutInt("mi", mi));
        }
        if (out.result != rules::MoveResult::Continue) return Ended(p, Ending::Move);
        // The turn passes only after a move that leaves the match open, and the side now to move
        // schedules its reply.
        p->state->SwitchPlayer();
        if (rules::Index(p->state->currentPlayer) == p->myIndex) ScheduleMove(p);
    }

    // Both sides come here for the same match, so only index 0 counts it.
    void Ended(Player* p, Ending how) {
        if (p->myIndex == 0) {
            stats.completed++;
            stats.endedBy[size_t(how)]++;
            if (gMeasuring) stats.completedMeasured++;
        }
        Leave(p);
    }

    // --end-mix: true when the player ended (or asked to end) the match instead of moving.
    bool EndByRequest(Player* p) {
        if (!opt.endMix || p->plan == Ending::Move || p->moves < p->planAfter) return false;
        const int opponent = 1 - p->myIndex;
        switch (p->plan) {
            case Ending::Resign:
                Ext(p, "game.rs", wire::Object().PutInt("wi", opponent));
                break;
            case Ending::Concede:
                Ext(p, "game.fr",
                    wire::Object()
                        .PutInt("wi", opponent)
                        .PutUtfString("ty", "cc")
                        .PutInt("si", p->myIndex));
                break;
            case Ending::Draw:
                // The offer waits for its answer before the offerer moves on: the server
                // lets an offer lapse with the offerer's own move.
                Ext(p, "game.dr", wire::Object().PutInt("pi", p->myIndex));
                break;
            default:
                return false;
        }
        // Makes the request go out once per match. After a refused draw the player then goes on
        // with ordinary moves.
        p->plan = Ending::Move;
        return true;
    }

    void ScheduleMove(Player* p) {
        if (gStop) return;
        if (opt.moveInterval <= 0) return SendMove(p);
        After(p, opt.moveInterval, [this, p] { SendMove(p); });
    }

    // Picks a move and sends it, leaving the local board as it is until the server returns the
    // move to OnMove. The tests at the top matter because a timer may fire after the match or the
    // link has ended.
    void SendMove(Player* p) {
        if (p->link.closed || p->stage != Player::Stage::Playing) return;
        if (EndByRequest(p)) return;
        const rules::MatchState& s = *p->state;
        // Any legal move; from move 100 on a king capture when there is one, so that a
        // match ends in a bounded time.
        std::vector<rules::Move> moves;
        std::optional<rules::Move> kingCapture;
        for (const rules::Chess& c : s.board.Chesses()) {
            if (c.owner != s.currentPlayer || c.isEaten || !c.grid.OnBoard()) continue;
            rules::ChessId id = s.board.ChessIdAt(c.grid);
            for (rules::Point to :
                 rules::MoveTargetsOf(s.board, s.currentPlayer, id).destinations) {
                const rules::Chess* v = s.board.GetChessInGrid(to);
                // Before move 100 a king capture is just one of the moves that may be drawn at
                // random. If several are possible later, the last one found is taken.
                if (v && v->type == rules::ChessType::King && p->moves >= 100)
                    kingCapture = rules::Move{c.grid, to};
                moves.push_back({c.grid, to});
            }
        }
        // King captures are in this list too, so it is empty only when nothing can move. That
        // counts as an error here, not as a lost match.
        if (moves.empty()) return Fail(p, "no legal move");
        const rules::Move mv =
            kingCapture ? *kingCapture
                        : moves[std::uniform_int_distribution<size_t>(0, moves.size() - 1)(p->rng)];
        const rules::Chess* piece = s.board.GetChessInGrid(mv.from);
        const rules::Chess* victim = s.board.GetChessInGrid(mv.to);
        // The inverse of the step in OnMove: the second mover turns the shared coordinates into
        // its own view before sending.
        rules::Point from = p->myIndex == 1 ? mv.from.Mirrored() : mv.from;
        rules::Point to = p->myIndex == 1 ? mv.to.Mirrored() : mv.to;
        wire::Object o;
        o.PutInt("gx", from.x).PutInt("gy", from.y).PutInt("tgx", to.x).PutInt("tgy", to.y);
        // True for the first move of each side. Piece types count from 1, hence the index less
        // one.
        if (p->moves < 2)
            o.PutInt("br", p->ratios[static_cast<size_t>(static_cast<int>(piece->type) - 1)]);
        if (victim && victim->type == rules::ChessType::King) o.PutInt("wi", p->myIndex);
        // The id follows the last applied move, which is what OnMove on both sides expects next.
        o.PutInt("si", p->myIndex).PutInt("mi", p->lastMi + 1);
        p->sentAtUs = NowUs();
        Ext(p, "game.mc", o);
    }

    // Ends the player's part in a room from any path. The stage changes first, so a second call
    // does nothing and late match messages are ignored; the cancelled timer keeps a planned move
    // from firing. RoomLeft then leads to GoLobby.
    void Leave(Player* p) {
        if (p->stage == Player::Stage::Leaving) return;
        p->stage = Player::Stage::Leaving;
        p->timer->cancel();
        Send(p, MessageKind::LeaveRoom, wire::Object());
    }

    tcp::resolver::results_type endpoints_;
};

}  // namespace

// Sets up the workers and players, runs the phases in order (connect, wait, warm up, measure,
// collect, stop), and prints the report. Returns 0 only without errors. The options need at least
// one thread and one zone, as both are divisors, and a connectBatch above zero, as it is the step
// of a loop.
int RunMatches(const MatchOptions& o, const tcp::resolver::results_type& endpoints) {
    // Declared before the players, so it is destroyed after them: their timers refer to the
    // workers' io_contexts.
    std::vector<std::unique_ptr<Worker>> workers;
    for (int i = 0; i < o.threads; ++i) workers.push_back(std::make_unique<Worker>(o, endpoints));
    const int clients = 2 * o.matches;
    std::vector<std::unique_ptr<Player>> players(static_cast<size_t>(clients));
    for (int i = 0; i < clients; ++i) {
        auto& p = players[static_cast<size_t>(i)];
        p = std::make_unique<Player>();
        p->index = i;
        // Dividing by two gives both players of a pair the same zone. With two zones, players 6
        // and 7 form match 3 and take zone 1.
        p->zone = o.zones[static_cast<size_t>(i / 2) % o.zones.size()];
        p->variant = p->zone == "CN1" ? rules::Variant::ChineseChess : rules::Variant::Hanvel;
        // Fixed seeds give each player its own sequence of draws, the same in each run.
        p->rng.seed(static_cast<uint32_t>(i * 7919 + 17));
        // Puts partners on neighbouring workers when there is more than one. With four threads,
        // player 6 goes to worker 3 and player 7 to (3 + 1) % 4 = 0.
        p->worker = workers[static_cast<size_t>((i / 2 + i % 2) % o.threads)].get();
        p->worker->players.push_back(p.get());
    }
    for (int i = 0; i + 1 < clients; i += 2) {
        players[static_cast<size_t>(i)]->partner = players[static_cast<size_t>(i + 1)].get();
        players[static_cast<size_t>(i + 1)]->partner = players[static_cast<size_t>(i)].get();
    }
    // Without a guard, run() would return at once on an io_context that has no work yet, and the
    // thread would end before the first player is posted.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    for (auto& w : workers) guards.push_back(asio::make_work_guard(w->io));
    std::vector<std::thread> threads;
    for (auto& w : workers) threads.emplace_back([&w] { w->io.run(); });
    // Adds up one atomic counter over the workers, chosen by a pointer to member. The sum is not a
    // snapshot, as the workers go on counting meanwhile.
    auto total = [&](auto field) {
        int64_t sum = 0;
        for (auto& w : workers) sum += (w->stats.*field).load();
        return sum;
    };

    // Spreads the connections over time: a batch of 50 every 10 ms starts at most about 5000
    // players a second.
    for (int i = 0; i < clients; i += o.connectBatch) {
        for (int j = i; j < std::min(clients, i + o.connectBatch); ++j) {
            Player* p = players[static_cast<size_t>(j)].get();
            asio::post(p->worker->io, [p] { p->worker->Start(p); });
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Until every match has started once (or the set-up time is over).
    auto deadline =
        Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(o.setupSeconds * 1000));
    int polls = 0;
    while (Clock::now() < deadline && total(&Counters::started) < o.matches &&
           total(&Counters::errors) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // 250 polls of 20 ms make a progress line about every 5 seconds.
        if (++polls % 250 == 0)
            std::fprintf(stderr, "loadgen: %lld logged in, %lld matches started\n",
                         (long long)total(&Counters::loggedIn),
                         (long long)total(&Counters::started));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(o.warmup * 1000)));
    const int64_t t0 = NowUs();
    gMeasureStartUs = t0;
    gMeasuring = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int64_t>(o.duration * 1000)));
    int64_t playing = 0;
    // Counted before gStop is set, while matches still go on as usual.
    for (auto& w : workers) playing += w->Playing();
    gMeasuring = false;
    // Uses the time that really passed, including the count above, so the rate per second is not
    // tied to the nominal duration.
    const double seconds = (NowUs() - t0) / 1e6;
    // From here on timers do nothing and no new moves are scheduled, and failures are no longer
    // counted.
    gStop = true;
    std::vector<uint32_t> rtt;
    std::vector<std::vector<uint32_t>> bySecond;
    for (auto& w : workers) {
        std::promise<void> done;
        auto f = done.get_future();
        // The samples are read on the thread that writes them. Waiting for each worker in turn
        // also means that only one task at a time appends to the shared vectors.
        asio::post(w->io, [&w, &rtt, &bySecond, &done] {
            rtt.insert(rtt.end(), w->stats.rttUs.begin(), w->stats.rttUs.end());
            for (size_t i = 0; i < w->stats.rttSecond.size(); ++i) {
                const size_t second = w->stats.rttSecond[i];
                // Seconds without a sample stay as empty lists and still get a row, so the
                // timeline has no gaps up to its last second.
                if (second >= bySecond.size()) bySecond.resize(second + 1);
                bySecond[second].push_back(w->stats.rttUs[i]);
            }
            done.set_value();
        });
        f.wait();
    }
    // Sorted so that the last element is the maximum used in the report.
    std::sort(rtt.begin(), rtt.end());
    // The tail second by second: a burst shows as a few bad seconds, a steady cost as all.
    nlohmann::json timeline = nlohmann::json::array();
    for (size_t second = 0; second < bySecond.size(); ++second) {
        std::vector<uint32_t>& v = bySecond[second];
        std::sort(v.begin(), v.end());
        timeline.push_back({{"second", second},
                            {"samples", v.size()},
                            {"p50", Percentile(v, 0.5)},
                            {"p99", Percentile(v, 0.99)},
                            {"max", v.empty() ? 0.0 : v.back() / 1000.0}});
    }

    nlohmann::json r;
    r["mode"] = o.relayOnly ? "relay only" : "validated";
    r["matches"] = o.matches;
    r["clients"] = clients;
    r["threads"] = o.threads;
    r["zones"] = o.zones;
    r["move_interval"] = o.moveInterval;
    r["logged_in"] = total(&Counters::loggedIn);
    r["matches_started"] = total(&Counters::started);
    r["matches_completed"] = total(&Counters::completed);
    r["matches_completed_measured"] = total(&Counters::completedMeasured);
    r["matches_playing_at_end"] = playing;
    r["matches_timed_out"] = total(&Counters::timeouts);
    if (o.endMix) {
        nlohmann::json by;
        for (size_t e = 0; e < size_t(Ending::kCount); ++e) {
            int64_t n = 0;
            // Summed by hand because endedBy is an array of counters, which total() cannot take.
            for (auto& w : workers) n += w->stats.endedBy[e].load();
            by[EndingName(static_cast<Ending>(e))] = n;
        }
        r["matches_ended_by"] = by;
    }
    r["seconds"] = seconds;
    r["validated_moves"] = total(&Counters::validated);
    // Each move is counted once, by its mover, so this is the rate for both sides together.
    r["moves_per_second"] = total(&Counters::validatedMeasured) / seconds;
    r["move_rtt_samples"] = rtt.size();
    r["move_rtt_ms"] = {{"p50", Percentile(rtt, 0.5)},
                        {"p99", Percentile(rtt, 0.99)},
                        {"p999", Percentile(rtt, 0.999)},
                        {"max", rtt.empty() ? 0.0 : rtt.back() / 1000.0}};
    r["move_rtt_by_second"] = timeline;
    r["errors"] = total(&Counters::errors);

    // The order matters: closing the links and timers lets the pending work finish, dropping the
    // guards lets run() return, and only then can the joins succeed. The players must live until
    // after the joins.
    for (auto& w : workers) w->Stop();
    guards.clear();
    for (auto& t : threads) t.join();
    std::printf("%s\n", r.dump(2).c_str());
    return r["errors"].get<int64_t>() == 0 ? 0 : 1;
}

}  // namespace loadgen
