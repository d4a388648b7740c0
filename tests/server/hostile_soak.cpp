// A bounded soak of a real hanvel-server under the four attacks at once (dropped
// resumes, frames full of keys, invitation floods, connections that never log in or
// hold unfinished frames) while honest raw clients log in, ping and play matches.
// Every honest keep-alive and login must be answered in time, and once the attack
// ends the server's memory must come back under its start figure plus a bound.
// HANVEL_SOAK_SECONDS sets the attack's length (default 60).

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "support/frames.h"
#include "support/raw_match.h"
#include "support/test_server.h"

namespace {

using namespace testing_support;
using wire::MessageKind;
using Clock = std::chrono::steady_clock;
namespace k = wire::key;

// Loads a real server with honest and hostile client threads for a set time, then judges its
// answers and memory. The threads share one running() condition, and the honest ones collect their
// results in one Figures object under its mutex. The main thread sets stop and joins them all
// before it reads those results. Memory is sampled before the first client, after the join and
// again after a quiet wait. RssKb takes the resident size in kB from Linux's /proc and returns -1
// if the status cannot be read or has no such line.
long RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Lingering with a time of zero makes closing a TCP socket discard unsent data and send a reset
// instead of an orderly end. The option must be set before the connection is closed.
void Reset(RawClient& c) {
    linger l{1, 0};
    setsockopt(c.NativeHandle(), SOL_SOCKET, SO_LINGER, &l, sizeof l);
    c.Abort();
}

// Builds one keep-alive frame whose body is a two-byte count, high byte first, followed by the
// entries, each with a one-byte key length. The count must fit in 16 bits: 1024 is sent as the
// bytes 4 and 0.
std::string ManyKeys(int keys) {
    std::string o;
    o += static_cast<char>(keys >> 8);
    o += static_cast<char>(keys & 0xff);
    for (int i = 0; i < keys; ++i) {
        // Keys are made distinct from the 94 printable characters starting at '!'. Index 93 is
        // "~", index 94 gets a second character, and from index 8930 a third is added because the
        // pairs are used up.
        std::string key(1, static_cast<char>('!' + i % 94));
        if (i >= 94) key += static_cast<char>('!' + (i / 94) % 94);
        if (i >= 94 + 94 * 94) key += static_cast<char>('!' + i / (94 * 94));
        o += static_cast<char>(key.size());
        o += key;
        // The explicit length keeps the zero byte, which a plain C string would lose.
        o += std::string("\x01\x00", 2);
    }
    return RawFrame(static_cast<uint8_t>(MessageKind::KeepAlive), o);
}

// One mutex guards the lists and the counters. Add locks it itself, so a caller must not already
// hold it; the counters are raised under a lock taken by the caller.
struct Figures {
    std::mutex mutex;
    std::vector<double> keepAliveMs, loginMs;
    int lostKeepAlives = 0, failedLogins = 0, moves = 0, matches = 0;
    void Add(std::vector<double>& v, double x) {
        std::lock_guard lock(mutex);
        v.push_back(x);
    }
};

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Max(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// Takes its own copy because it sorts. The index is p times the size, rounded down: 250 values at
// 0.99 give index 247. The cap keeps p = 1 inside the list.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * v.size()))];
}

TEST(HostileSoak, HonestClientsAreServedThroughMixedAttacks) {
    const char* env = std::getenv("HANVEL_SOAK_SECONDS");
    const int seconds = env ? std::atoi(env) : 60;
    // Under AddressSanitizer, freed memory waits in a quarantine and stays with the
    // sanitizer's allocator: for the server's figure to mean anything, keep the
    // quarantine small and let freed pages go back to the system.
    std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    // Options already set in the environment are kept, with a colon between them and the added
    // ones.
    asan += std::string(asan.empty() ? "" : ":") +
            "quarantine_size_mb=8:allocator_release_to_os_interval_ms=200";
    // Must come before the server starts, since a process receives its environment at launch.
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    // Both time-outs are 5 seconds so that they run out within the 7 quiet seconds before the last
    // memory sample.
    TestServer server(MatchSettings(R"({"threads": 2, "limits": {"loginTimeoutSeconds": 5,
        "reconnectSeconds": 5, "maxUnfinishedInputBytes": 33554432}})"));
    ASSERT_TRUE(server.Start()) << server.Log();
    const uint16_t port = server.Port();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long startKb = RssKb(server.Pid());

    std::atomic<bool> stop{false};
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Usable from all threads at once: stop is atomic and the end time does not change.
    auto running = [&] { return !stop && Clock::now() < end; };
    Figures f;
    std::vector<std::thread> threads;

    // Honest: keep-alive pingers, fresh logins, and tables playing honest matches.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            RawClient c(port);
            auto r = c.Login("guest", "honest-pinger-secret-" + std::to_string(i));
            if (!r || r->kind != MessageKind::LoginOk) {
                std::lock_guard lock(f.mutex);
                ++f.failedLogins;
                return;
            }
            while (running()) {
                auto t0 = Clock::now();
                c.Send(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
                // A lost answer ends this pinger, so each of the four adds at most one to the
                // count.
                if (!c.WaitFor(MessageKind::KeepAlive, 5000)) {
                    std::lock_guard lock(f.mutex);
                    ++f.lostKeepAlives;
                    return;
                }
                f.Add(f.keepAliveMs, Ms(Clock::now() - t0));
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    threads.emplace_back([&] {
        for (int n = 0; running(); ++n) {
            // The clock starts before the connection is made, so the login figure includes
            // connecting.
            auto t0 = Clock::now();
            RawClient c(port);
            auto r = c.Login("guest", "honest-newcomer-secret-" + std::to_string(n));
            if (!r || r->kind != MessageKind::LoginOk) {
                std::lock_guard lock(f.mutex);
                ++f.failedLogins;
            } else {
                f.Add(f.loginMs, Ms(Clock::now() - t0));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    for (int t = 0; t < 2; ++t)
        threads.emplace_back([&, t] {
            // Fixed seeds, 1 and 2, give each table thread its own repeatable sequence of random
            // numbers.
            std::mt19937 rng(t + 1);
            for (int n = 0; running(); ++n) {
                // Thread and round make the name unique, such as soak0x3 for the fourth round of
                // the first thread.
                Table table(port, "NR1", "soak" + std::to_string(t) + "x" + std::to_string(n));
                if (table.a.room < 0 || !table.Pair() ||
                    !table.Start(rules::Variant::Hanvel, 100 + n))
                    continue;
                {
                    std::lock_guard lock(f.mutex);
                    ++f.matches;
                }
                for (int m = 0; m < 30 && running(); ++m) {
                    auto moves = table.match->LegalMoves();
                    if (moves.empty()) break;
                    rules::MoveOutcome out;
                    if (!table.Play(table.match->Pick(rng), &out)) break;
                    {
                        std::lock_guard lock(f.mutex);
                        ++f.moves;
                    }
                    // Play fills in the outcome; anything but Continue means the match is over,
                    // and the next round opens a new table.
                    if (out.result != rules::MoveResult::Continue) break;
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            }
        });

    // Attack 1: resumes whose connections drop before the answer.
    threads.emplace_back([&] {
        std::string token, id;
        while (running()) {
            // The first successful login supplies the name and token that the resumes below need;
            // until then the loop retries.
            if (id.empty()) {
                RawClient c(port);
                auto r = c.Login("guest", "resume-attacker-secret-1");
                if (!r || r->kind != MessageKind::LoginOk) continue;
                id = *r->body.GetUtfString(k::UserName);
                token = *r->body.GetUtfString(k::ResumeToken);
                Reset(c);
            }
            RawClient c(port);
            c.SendBytes(Frame(MessageKind::Resume, wire::Object()
                                                       .PutUtfString(k::UserName, id)
                                                       .PutUtfString(k::ResumeToken, token)));
            Reset(c);
            // Logging in by name after the dropped resume fetches the token for the next round. If
            // that login fails, the previous token is sent again.
            RawClient again(port);
            auto r = again.Login(id, "resume-attacker-secret-1");
            if (r && r->kind == MessageKind::LoginOk) {
                token = *r->body.GetUtfString(k::ResumeToken);
                Reset(again);
            }
        }
    });
    // Attack 2: frames full of keys, at the entry bound and over it.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&, i] {
            const std::string atBound = ManyKeys(1024), over = ManyKeys(12000);
            while (running()) {
                RawClient c(port);
                // Even threads send 20 frames of 1024 keys at once, 20480 keys in all; odd threads
                // send a single frame of 12000.
                if (i % 2 == 0) {
                    std::string burst;
                    for (int n = 0; n < 20; ++n) burst += atBound;
                    c.SendBytes(burst);
                } else {
                    c.SendBytes(over);
                }
                c.WaitClosed(200);
            }
        });
    // Attack 3: invitation floods at an honest player online.
    threads.emplace_back([&] {
        RawClient victim(port);
        auto v = victim.Login("guest", "invitation-victim-secret");
        if (!v || v->kind != MessageKind::LoginOk) return;
        const std::string name = *v->body.GetUtfString(k::UserName);
        // Keeps reading the victim's connection so that invitations do not pile up unread. The 200
        // ms limit lets it notice the end of the run.
        std::thread reader([&] {
            while (running()) victim.WaitFor(MessageKind::Disconnect, 200);
        });
        std::string burst;
        // Each burst holds 200 frames naming the same player 8 times, which asks for 1600
        // invitations per connection.
        for (int n = 0; n < 200; ++n)
            burst += Frame(MessageKind::InviteUsers,
                           wire::Object()
                               .PutUtfStringArray(k::UserNames, std::vector<std::string>(8, name))
                               .PutShort(k::Seconds, 300));
        for (int n = 0; running(); ++n) {
            RawClient c(port);
            auto r = c.Login("guest", "invitation-flooder-" + std::to_string(n));
            if (!r || r->kind != MessageKind::LoginOk) continue;
            c.SendBytes(burst);
            c.WaitClosed(1000);
        }
        // The reader must finish first, because two threads would otherwise wait for messages on
        // the same connection.
        reader.join();
        victim.Send(MessageKind::KeepAlive, wire::Object().PutBool(k::Query, true));
        if (!victim.WaitFor(MessageKind::KeepAlive, 5000)) {
            std::lock_guard lock(f.mutex);
            ++f.lostKeepAlives;
        }
    });
    // Attack 4: connections that never log in, and unfinished frames held open.
    threads.emplace_back([&] {
        // The explicit length 5 is needed because the header begins with zero bytes, which would
        // end a C string at once.
        const std::string partial = std::string("\x00\x00\xea\x60\x32", 5) + std::string(50000, '\0');
        std::vector<std::unique_ptr<RawClient>> held;
        while (running()) {
            // Dropping the oldest 100 at 300 limits what is held. At most 150 of these connections
            // carry a partial frame, about 7.5 MB together, well under the 32 MiB input budget.
            if (held.size() >= 300) held.erase(held.begin(), held.begin() + 100);
            for (int n = 0; n < 20; ++n) {
                held.push_back(std::make_unique<RawClient>(port));
                held.back()->SendBytes(n % 2 ? partial : Frame(MessageKind::KeepAlive, wire::Object()));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    // After the joins nobody else touches the figures, so they are read below without the lock.
    // The held connections are gone too, as they belong to their thread.
    for (auto& t : threads) t.join();
    long peakKb = RssKb(server.Pid());
    // Back to quiet: held connections closed, time-outs run, freed memory returned.
    std::this_thread::sleep_for(std::chrono::seconds(7));
    const long endKb = RssKb(server.Pid());
    // This login comes after the last memory sample so that it cannot add to the figure, and it
    // shows that the server still accepts players.
    RawClient after(port);
    auto r = after.Login("guest", "after-the-attack-secret");
    ASSERT_TRUE(r && r->kind == MessageKind::LoginOk) << server.Log().substr(0, 4000);

    std::printf("soak %d s: %zu keep-alives, max %.1f ms, p99 %.1f ms; %zu logins, max %.1f ms; "
                "%d matches, %d moves; server memory %ld kB at start, %ld kB at the end of "
                "the attack, %ld kB after it\n",
                seconds, f.keepAliveMs.size(), Max(f.keepAliveMs), Percentile(f.keepAliveMs, 0.99),
                f.loginMs.size(), Max(f.loginMs), f.matches, f.moves, startKb, peakKb, endKb);
    EXPECT_EQ(f.lostKeepAlives, 0);
    EXPECT_EQ(f.failedLogins, 0);
    // Max returns 0 for an empty list, so the 100 ms bound below only means something with enough
    // samples.
    EXPECT_GT(f.keepAliveMs.size(), 100u);
    EXPECT_GT(f.moves, 10);
    // Every honest keep-alive within 100 ms (the whole figure is printed above).
    EXPECT_LE(Max(f.keepAliveMs), 100.0);
    EXPECT_LE(Max(f.loginMs), 1000.0);
    // The documented bound: the start figure plus 48 MiB (the input budget of this run,
    // 32 MiB, and the allocator's slack).
    EXPECT_LE(endKb, startKb + 48 * 1024);
}

}  // namespace
