/*
 * Fills a ServerConfig from a JSON file and judges whether a finished one can be used. LoadConfig
 * lays the file over the values already in the config, checking each setting's JSON type and
 * whether integers fit, then refuses keys that nothing read. ValidateConfig checks ranges and
 * settings that depend on each other. LoadConfig does not call it, so the caller has to, once all
 * values are in place. Both stop at the first problem and describe it in error.
 */
#include "server/config.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "asio/ip/address.hpp"

namespace server {

namespace {

using nlohmann::json;

// Keeps empty pieces, so that field positions and counts hold: "a,,b" gives three. An empty text
// gives no pieces at all.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, sep)) out.push_back(piece);
    // getline reports no last empty piece after a closing separator, so it is added here: "a,b,"
    // gives "a", "b" and "".
    if (!text.empty() && text.back() == sep) out.emplace_back();
    return out;
}

// True only when the whole text is one integer that fits in 64 bits. "-5" passes; "+5", " 5",
// "5.0" and an overflowing number do not. Callers that need a sign or range must test it
// themselves.
bool IsDecimal(const std::string& s) {
    if (s.empty()) return false;
    int64_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The JSON type a setting of type T must have; nlohmann would turn true into 1.
template <class T>
bool HasType(const json& v) {
    // bool has to be tested first because it is an integral type in C++ too. Integer settings
    // refuse 30.0, while floating-point ones take 30 as well as 30.5. The last branch serves lists
    // of strings.
    if constexpr (std::is_same_v<T, bool>)
        return v.is_boolean();
    else if constexpr (std::is_integral_v<T>)
        return v.is_number_integer();
    else if constexpr (std::is_floating_point_v<T>)
        return v.is_number();
    else if constexpr (std::is_same_v<T, std::string>)
        return v.is_string();
    else
        return v.is_array() &&
               std::all_of(v.begin(), v.end(), [](const json& e) { return e.is_string(); });
}

// The keys each section of the file was read for ("" the top, "limits.", ...), so
// that a key no setting reads (a typo) is refused instead of ignored.
thread_local std::map<std::string, std::set<std::string>>* readKeys = nullptr;

// Reads one optional setting. An absent key is a success that leaves out as it was, which is how
// defaults survive. The text in where serves twice: as the prefix of error messages and as the
// section's name in readKeys.
template <class T>
bool Read(const json& j, const char* key, T& out, std::string& error, const std::string& where) {
    // Recorded before the lookup, so a setting counts as known even when the file leaves it out,
    // and an empty section is still registered. The pointer is null outside LoadConfig.
    if (readKeys) (*readKeys)[where].insert(key);
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!HasType<T>(*it)) {
        error = where + key + " has the wrong type";
        return false;
    }
    // The JSON parser stores non-negative integers as unsigned and negative ones as signed, so
    // each is compared in its own type. For a uint16_t, 70000 exceeds 65535 and -1 falls below the
    // minimum of 0; both are refused.
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // nlohmann would wrap 70000 into a uint16_t port; refuse what does not fit.
        bool fits = it->is_number_unsigned()
                        ? it->template get<uint64_t>() <= uint64_t(std::numeric_limits<T>::max())
                        : it->template get<int64_t>() >= int64_t(std::numeric_limits<T>::min()) &&
                              (std::is_unsigned_v<T> ||
                               it->template get<int64_t>() <= int64_t(std::numeric_limits<T>::max()));
        if (!fits) {
            error = where + key + " is out of range";
            return false;
        }
    }
    try {
        out = it->get<T>();
    } catch (const json::exception&) {
        error = where + key + " has the wrong type";
        return false;
    }
    return true;
}

}  // namespace

// Takes numeric addresses only: a host name such as "localhost" does not parse and gives false.
// The error_code form keeps bad text from throwing.
bool IsLoopbackAddress(const std::string& address) {
    asio::error_code ec;
    auto a = asio::ip::make_address(address, ec);
    return !ec && a.is_loopback();
}

// Checks one "#"-separated zone: id in field 0, code in 1, entry coins in 4, base stake in 5 and
// kind in 6, counted from 0. A closing "#" counts as one more, empty field.
bool CheckZoneString(const std::string& zone, std::string& error) {
    auto f = Split(zone, '#');
    // Must come before the tests below, which index fields up to 6.
    if (f.size() < 9) {
        error = "zone \"" + zone + "\" has " + std::to_string(f.size()) + " fields, not 9";
        return false;
    }
    if (!IsDecimal(f[0]) || !IsDecimal(f[4]) || !IsDecimal(f[5])) {
        error = "zone \"" + zone + "\": id, entry coins and base stake must be decimal integers";
        return false;
    }
    static const std::set<std::string> kKinds = {"O", "N", "R", "X"};
    if (f[1].empty() || !kKinds.count(f[6])) {
        error = "zone \"" + zone + "\": needs a code and a kind of O, N, R or X";
        return false;
    }
    return true;
}

// Rules run in order and the first one broken is reported. Some lean on earlier ones, as noted
// below, so moving them needs care.
bool ValidateConfig(const ServerConfig& c, std::string& error) {
    std::set<std::string> codes;
    for (const auto& z : c.zones) {
        if (!CheckZoneString(z, error)) return false;
        // Field 1 exists because CheckZoneString has just passed. insert reports false when
        // another zone already used the code.
        if (!codes.insert(Split(z, '#')[1]).second) {
            error = "zone code " + Split(z, '#')[1] + " appears twice";
            return false;
        }
    }
    if (codes.count("CN1")) {
        error =
            "zone code CN1 is the built-in standard-chess zone; a configured zone cannot use it";
        return false;
    }
    // A closing comma counts: "1,2,3,4,5,6,7," splits into eight pieces and is refused.
    auto ratios = Split(c.betRatios, ',');
    if (ratios.size() != 7) {
        error = "betRatios needs seven comma-separated integers";
        return false;
    }
    for (const auto& r : ratios) {
        // IsDecimal goes first so that stoll sees only numbers that fit and cannot throw. "0" and
        // "-3" get past it and fail the second test.
        if (!IsDecimal(r) || std::stoll(r) < 1) {
            error = "betRatios: \"" + r + "\" is not a positive integer";
            return false;
        }
    }
    // These are lower bounds only. reconnectSeconds and maxFindResults may be 0; the others must
    // be at least 1 or a larger floor.
    const Limits& l = c.limits;
    if (l.maxConnections < 1 || l.maxUsers < 1 || l.maxRooms < 1 || l.maxFrameBytes < 1024 ||
        l.maxOutputBytes < 4096 || l.idleTimeoutSeconds < 1 || l.loginTimeoutSeconds < 1 ||
        l.reconnectSeconds < 0 || l.maxRequestsPerSecond < 1 || l.maxPendingLogins < 1 ||
        l.maxInvitees < 1 || l.maxFindResults < 0 || l.maxRoomNameLength < 1 ||
        l.maxTextLength < 1 || l.maxUnfinishedInputBytes < 65536 ||
        l.maxInvitationsPerMinute < 1) {
        error = "a limit is out of range";
        return false;
    }
    // Written as a negated range so that NaN fails too, since every comparison with NaN is false.
    if (!(c.adminPollSeconds >= 0.05 && c.adminPollSeconds <= 3600)) {
        error = "adminPollSeconds must be between 0.05 and 3600";
        return false;
    }
    if (c.threads < 1 || c.threads > 256 || c.hashThreads < 1 || c.hashThreads > 64) {
        // The 64 in brackets is the upper bound for hashThreads.
        error = "threads and hashThreads must be between 1 and 256 (64)";
        return false;
    }
    if (c.account.minSecretLength < 1 || c.account.hashOpsLimit < 1 ||
        c.account.hashMemLimit < 8192) {
        error = "account hashing settings out of range";
        return false;
    }
    // The time-up tolerance must stay below the turn itself: with turns of 30 seconds, 29.5 passes
    // and 30 is refused. The grace periods may be 0.
    const MatchSettings& m = c.match;
    if (m.turnSeconds < 0.5 || m.turnSeconds > 600 || m.timeUpToleranceSeconds < 0 ||
        m.timeUpToleranceSeconds >= m.turnSeconds || m.silentGraceSeconds < 0 ||
        m.silentGraceSeconds > 600 || m.decisionSeconds < 0.5 || m.decisionSeconds > 600 ||
        m.decisionGraceSeconds < 0 || m.decisionGraceSeconds > 600 || m.startSeconds < 0.5 ||
        m.startSeconds > 600 || m.maxCommandsPerSecond < 1 || m.commandBurst < 1) {
        error = "a match setting is out of range";
        return false;
    }
    const BotSettings& b = c.bot;
    if (b.waitSeconds < 0 || b.waitSeconds > 3600 || b.level < 1 || b.level > 8 || b.threads < 1 ||
        b.threads > 64 || b.moveSeconds < 0 || b.moveSeconds > 10) {
        error =
            "bot settings out of range (waitSeconds 0 to 3600, level 1 to 8, threads 1 to 64, "
            "moveSeconds 0 to 10)";
        return false;
    }
    if (!ValidateWebSettings(c.web, error)) return false;
    const EconomySettings& e = c.economy;
    if (!GiftContentsValid(e.giftContents)) {
        error = "economy.giftContents needs four groups of id,count pairs separated by \";\"";
        return false;
    }
    // An amount of 0 is allowed, but a negative one would make a credit take coins away. The
    // treasure box may expire no earlier than it fills: 14400 and 100800 pass, and so do two equal
    // values.
    if (e.signCoins < 0 || e.facebookCoins < 0 || e.bankruptCoins < 0 || e.bankruptBelow < 0 ||
        e.adsMaxCoins < 0 || e.adsPerDay < 0 || e.resultVideoCoins < 0 || e.treasureCoins < 0 ||
        e.treasurePeriodSeconds < 1 || e.treasureExpireSeconds < e.treasurePeriodSeconds) {
        error = "an economy setting is out of range";
        return false;
    }
    // True when exactly one of the two is given. Both empty means the server runs without TLS.
    if (c.certFile.empty() != c.keyFile.empty()) {
        error = "TLS needs both a certificate and a key";
        return false;
    }
    asio::error_code ec;
    asio::ip::make_address(c.bind, ec);
    if (ec) {
        error = "bind address \"" + c.bind + "\" is not an IP address";
        return false;
    }
    // Plain TCP needs either a loopback address or the explicit insecure setting. The bind text
    // was parsed just above, so a false from IsLoopbackAddress here means a real address that is
    // not loopback. A wildcard address, which listens on all interfaces, also counts as not
    // loopback.
    if (!c.UsesTls() && !IsLoopbackAddress(c.bind) && !c.insecure) {
        error = "plain TCP on " + c.bind +
                " would expose logins; give a certificate and key, "
                "bind to loopback, or pass --insecure";
        return false;
    }
    return true;
}

// c comes in with the values to keep for settings the file does not name. Settings are stored as
// they are read, so after a false return c may hold a mixture of old and new values.
bool LoadConfig(const std::string& path, ServerConfig& c, std::string& error) {
    // Needed for the section checks below, which take an empty error to mean that the section was
    // not an object; leftover text would be reported in its place.
    error.clear();
    std::ifstream in(path);
    if (!in) {
        error = "cannot read config file " + path;
        return false;
    }
    json j;
    try {
        j = json::parse(in);
    } catch (const json::exception& e) {
        error = "config file " + path + " is not JSON: " + e.what();
        return false;
    }
    // Without this, a file holding just [] would pass as one with no settings, because lookups in
    // an array find no key.
    if (!j.is_object()) {
        error = "config file " + path + " must hold one JSON object";
        return false;
    }
    std::string w = path + ": ";
    std::map<std::string, std::set<std::string>> seen;
    // seen is a local variable, so the pointer must not outlive this call; Forget clears it on
    // every return path. Being thread_local, it also keeps loads on different threads apart.
    readKeys = &seen;
    struct Forget {
        ~Forget() { readKeys = nullptr; }
    } forget;
    // The && chain ends at the first setting that fails, so error describes that one and nothing
    // after it is read.
    bool ok = Read(j, "bind", c.bind, error, w) && Read(j, "port", c.port, error, w) &&
              Read(j, "threads", c.threads, error, w) &&
              Read(j, "hashThreads", c.hashThreads, error, w) && Read(j, "db", c.db, error, w) &&
              Read(j, "cert", c.certFile, error, w) && Read(j, "key", c.keyFile, error, w) &&
              Read(j, "insecure", c.insecure, error, w) && Read(j, "zone", c.zone, error, w) &&
              Read(j, "serverVersion", c.serverVersion, error, w) &&
              Read(j, "zones", c.zones, error, w) && Read(j, "betRatios", c.betRatios, error, w) &&
              Read(j, "adminPollSeconds", c.adminPollSeconds, error, w) &&
              ReadWebSettings(j, c.web, error, w);
    if (!ok) return false;
    if (auto it = j.find("limits"); it != j.end()) {
        Limits& l = c.limits;
        std::string lw = w + "limits.";
        // is_object comes first, so the lookups run only on an object. The other sections follow
        // the same pattern.
        ok = it->is_object() && Read(*it, "maxConnections", l.maxConnections, error, lw) &&
             Read(*it, "maxUsers", l.maxUsers, error, lw) &&
             Read(*it, "maxRooms", l.maxRooms, error, lw) &&
             Read(*it, "maxFrameBytes", l.maxFrameBytes, error, lw) &&
             Read(*it, "maxOutputBytes", l.maxOutputBytes, error, lw) &&
             Read(*it, "idleTimeoutSeconds", l.idleTimeoutSeconds, error, lw) &&
             Read(*it, "loginTimeoutSeconds", l.loginTimeoutSeconds, error, lw) &&
             Read(*it, "reconnectSeconds", l.reconnectSeconds, error, lw) &&
             Read(*it, "maxRequestsPerSecond", l.maxRequestsPerSecond, error, lw) &&
             Read(*it, "maxInvitees", l.maxInvitees, error, lw) &&
             Read(*it, "maxFindResults", l.maxFindResults, error, lw) &&
             Read(*it, "maxPendingLogins", l.maxPendingLogins, error, lw) &&
             Read(*it, "maxRoomNameLength", l.maxRoomNameLength, error, lw) &&
             Read(*it, "maxTextLength", l.maxTextLength, error, lw) &&
             Read(*it, "maxUnfinishedInputBytes", l.maxUnfinishedInputBytes, error, lw) &&
             Read(*it, "maxInvitationsPerMinute", l.maxInvitationsPerMinute, error, lw);
        // Read always sets error when it fails, so an empty one here can only mean that is_object
        // was false.
        if (!ok) {
            if (error.empty()) error = w + "limits must be an object";
            return false;
        }
    }
    if (auto it = j.find("account"); it != j.end()) {
        AccountSettings& a = c.account;
        std::string aw = w + "account.";
        ok = it->is_object() && Read(*it, "startCoins", a.startCoins, error, aw) &&
             Read(*it, "minSecretLength", a.minSecretLength, error, aw) &&
             Read(*it, "hashOpsLimit", a.hashOpsLimit, error, aw) &&
             Read(*it, "hashMemLimit", a.hashMemLimit, error, aw) &&
             Read(*it, "nicknamePrefix", a.nicknamePrefix, error, aw);
        if (!ok) {
            if (error.empty()) error = w + "account must be an object";
            return false;
        }
    }
    if (auto it = j.find("economy"); it != j.end()) {
        EconomySettings& e = c.economy;
        std::string ew = w + "economy.";
        // resultVideoZone and resultVideoWindowSeconds are not read from the file: they keep the
        // values c came with, and naming them here is refused as an unknown setting.
        ok = it->is_object() && Read(*it, "signCoins", e.signCoins, error, ew) &&
             Read(*it, "giftContents", e.giftContents, error, ew) &&
             Read(*it, "facebookCoins", e.facebookCoins, error, ew) &&
             Read(*it, "bankruptCoins", e.bankruptCoins, error, ew) &&
             Read(*it, "bankruptBelow", e.bankruptBelow, error, ew) &&
             Read(*it, "adsMaxCoins", e.adsMaxCoins, error, ew) &&
             Read(*it, "adsPerDay", e.adsPerDay, error, ew) &&
             Read(*it, "resultVideoCoins", e.resultVideoCoins, error, ew) &&
             Read(*it, "treasurePeriodSeconds", e.treasurePeriodSeconds, error, ew) &&
             Read(*it, "treasureExpireSeconds", e.treasureExpireSeconds, error, ew) &&
             Read(*it, "treasureCoins", e.treasureCoins, error, ew) &&
             Read(*it, "testClock", e.testClock, error, ew);
        if (!ok) {
            if (error.empty()) error = w + "economy must be an object";
            return false;
        }
    }
    // Only types and integer fit are checked at this point; whether turnSeconds and the others
    // make sense together is left to ValidateConfig.
    if (auto it = j.find("match"); it != j.end()) {
        MatchSettings& m = c.match;
        std::string mw = w + "match.";
        ok = it->is_object() && Read(*it, "turnSeconds", m.turnSeconds, error, mw) &&
             Read(*it, "timeUpToleranceSeconds", m.timeUpToleranceSeconds, error, mw) &&
             Read(*it, "silentGraceSeconds", m.silentGraceSeconds, error, mw) &&
             Read(*it, "decisionSeconds", m.decisionSeconds, error, mw) &&
             Read(*it, "decisionGraceSeconds", m.decisionGraceSeconds, error, mw) &&
             Read(*it, "startSeconds", m.startSeconds, error, mw) &&
             Read(*it, "maxCommandsPerSecond", m.maxCommandsPerSecond, error, mw) &&
             Read(*it, "commandBurst", m.commandBurst, error, mw) &&
             Read(*it, "relayRooms", m.relayRooms, error, mw);
        if (!ok) {
            if (error.empty()) error = w + "match must be an object";
            return false;
        }
    }
    if (auto it = j.find("bot"); it != j.end()) {
        BotSettings& b = c.bot;
        std::string bw = w + "bot.";
        ok = it->is_object() && Read(*it, "enabled", b.enabled, error, bw) &&
             Read(*it, "waitSeconds", b.waitSeconds, error, bw) &&
             Read(*it, "level", b.level, error, bw) &&
             Read(*it, "threads", b.threads, error, bw) &&
             Read(*it, "moveSeconds", b.moveSeconds, error, bw) &&
             Read(*it, "chineseChess", b.chineseChess, error, bw);
        if (!ok) {
            if (error.empty()) error = w + "bot must be an object";
            return false;
        }
    }
    // A key that no setting reads is a typo or a setting of another version: say so.
    std::set<std::string> sections;
    // Recovers the section names from the recorded prefixes: with "a.json: " as w, "a.json:
    // limits." is cut at both ends to "limits", and the top level, equal to w, is left out. A new
    // section is thus recognised once its settings go through Read. By now every read has
    // succeeded, so the recorded keys are complete.
    for (const auto& [where, keys] : seen)
        if (where.size() > w.size()) sections.insert(where.substr(w.size(), where.size() - w.size() - 1));
    // Returns true, with error set, at the first key that nothing asked for. Section names are
    // accepted at the top level only, so "limits" inside "bot" is refused.
    auto unknown = [&](const json& object, const std::string& where) {
        for (const auto& [key, value] : object.items()) {
            // "web" has its own reader (web_settings.cpp), which checks its keys' types.
            bool known = seen[where].count(key) ||
                         (where == w && (sections.count(key) || key == "web"));
            if (!known) {
                error = where + "unknown setting \"" + key + "\"";
                return true;
            }
        }
        return false;
    };
    if (unknown(j, w)) return false;
    // Every name in sections was found in the file as an object, or loading would have stopped
    // earlier, so its keys can be walked directly.
    for (const std::string& section : sections)
        if (auto it = j.find(section); it != j.end() && unknown(*it, w + section + ".")) return false;
    return true;
}

}  // namespace server
