#pragma once
// The server's settings: every value has a sound default, a JSON file may override
// any of them, and the command line overrides the file.

#include <cstdint>
#include <string>
#include <vector>

#include "server/coin_rules.h"
#include "server/web_settings.h"

namespace server {

struct Limits {
    int maxConnections = 20000;  // open sockets; more are refused at accept
    int maxUsers = 20000;        // logged-in users of the zone; more get login error "7"
    int maxRooms = 20000;        // rooms alive at once
    uint32_t maxFrameBytes = 64 * 1024;
    size_t maxOutputBytes = 256 * 1024;  // unsent bytes per connection before it is closed
    int idleTimeoutSeconds = 120;        // no frame at all for this long closes with "idle"
    int loginTimeoutSeconds = 15;        // a connection must log in within this time of opening
    int reconnectSeconds = 10;           // a dropped user may resume within this time
    int maxRequestsPerSecond = 2000;     // frames per connection per second, averaged
    int maxInvitees = 8;
    int maxFindResults = 20;
    int maxPendingLogins = 256;  // logins waiting for the hash worker
    int maxRoomNameLength = 64;
    int maxTextLength = 1024;                             // private and moderator messages
    int64_t maxUnfinishedInputBytes = int64_t(64) << 20;  // all connections' partial frames
    int maxInvitationsPerMinute = 30;  // per inviter; more closes the inviter's connection
};

// Times and limits of the matches the HanvelKordo room runs. turnSeconds must stay the
// clients' 30.9 s; tests shorten the times to run quickly.
struct MatchSettings {
    double turnSeconds = 30.9;
    double timeUpToleranceSeconds = 1.0;  // "game.ht" holds this much before the turn's end
    double silentGraceSeconds = 5.0;      // after the turn's end the server ends it itself
    double decisionSeconds = 10.0;        // one be-first decision, as the clients count it
    double decisionGraceSeconds = 5.0;    // added to it before "sbf"
    double startSeconds = 20.0;           // from the order being known to "init.sg"
    int maxCommandsPerSecond = 10;        // match commands per connection, on average
    int commandBurst = 20;                // and at most this many at once
    bool relayRooms = false;  // registers "HanvelRelay", a relay-only room for benchmarks
};

// The computer opponent that fills quick play in casual zones (kind "O") when nobody
// else comes: off unless enabled. It plays through the same messages as a client; its
// searches run on a pool of their own, never on the event loop.
struct BotSettings {
    bool enabled = false;
    double waitSeconds =
        10.0;                  // a lone player waits this long first (the lobby re-matches at 30 s)
    int level = 4;             // engine level, 1 (easy) to 8 (strongest)
    int threads = 1;           // search threads shared by every computer opponent
    double moveSeconds = 0.8;  // at least this long from the opponent's move to the bot's
    bool chineseChess = false;  // also fill quick play in the standard-chess zone "CN1"
};

struct AccountSettings {
    int64_t startCoins = 1000;
    int minSecretLength = 10;         // shorter "pwd" texts cannot register
    uint64_t hashOpsLimit = 2;        // crypto_pwhash_OPSLIMIT_INTERACTIVE
    size_t hashMemLimit = 64u << 20;  // crypto_pwhash_MEMLIMIT_INTERACTIVE
    std::string nicknamePrefix;       // before the id of a player who has not chosen a name
};

struct ServerConfig {
    std::string bind = "127.0.0.1";
    uint16_t port = 9933;
    int threads = 1;      // threads running the event loop
    int hashThreads = 2;  // threads hashing and checking login secrets
    std::string db = "hanvel.db";
    std::string certFile;  // TLS when both are given
    std::string keyFile;
    bool insecure = false;  // allow plain TCP on an address that is not loopback
    std::string zone = "Hanvel";
    std::string serverVersion = "1.0.0";
    std::vector<std::string> zones = {
        "1#NR1#初級場#初级场#100#50#N#T#N",
        "2#WR1#中級場#中级场#1000#200#R#T#Y",
        "3#WR2#高級場#高级场#5000#1000#R#F#Y",
        "4#WR3#王者場#王者场#20000#5000#X#F#Y",
    };
    std::string betRatios =
        "1,2,2,2,1,1,1";  // Soldier, Cannon, Horse, Chariot, Elephant, Advisor, King
    double adminPollSeconds = 1.0;
    Limits limits;
    AccountSettings account;
    WebSettings web;
    MatchSettings match;
    EconomySettings economy;
    BotSettings bot;

    bool UsesTls() const { return !certFile.empty() && !keyFile.empty(); }
};

// Reads the JSON file over the defaults. False with a reason for a file that cannot
// be read or parsed, a value of the wrong type, or settings that break a rule below.
bool LoadConfig(const std::string& path, ServerConfig& config, std::string& error);

// Checks the settings themselves: zone strings of nine fields with decimal numbers,
// seven bet ratios, positive limits, TLS or loopback unless insecure.
bool ValidateConfig(const ServerConfig& config, std::string& error);

bool IsLoopbackAddress(const std::string& address);

// One zone string as the client reads it; used to check the configured ones.
bool CheckZoneString(const std::string& zone, std::string& error);

}  // namespace server
