#pragma once
// What the coin tests against a real server share: a client installation with short house
// adverts, the server's test clock moved to a known day, and the account as the server's
// database holds it (its ledger rows of one type, its balance).

#include <sqlite3.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "support/temp_dir.h"
#include "support/test_server.h"

namespace testing_support {

// A client's data folder. Its adverts are short, so a video does not take its whole
// length on the virtual clock; extraSettings (settings.json) may shorten the connection's
// resume window, so a killed server is a lost connection soon.
struct CoinInstallation {
    std::string dir = [] {
        std::string d = MakeTempDir("client");
        std::ofstream(d + "/ads.json")
            << R"({"loadSeconds": 0.5, "videoSeconds": 3, "closeAfterSeconds": 2})";
        return d;
    }();
    explicit CoinInstallation(const std::string& settingsJson = "") {
        if (!settingsJson.empty()) std::ofstream(dir + "/settings.json") << settingsJson;
    }
    ~CoinInstallation() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Seconds from now to noon of the first day of next month, local time.
inline int64_t OffsetToNextMonth() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    tm.tm_mon += 1;
    tm.tm_mday = 1;
    tm.tm_hour = 12;
    tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm)) - now;
}

inline bool HasDialog(const nlohmann::json& dump, const std::string& name) {
    for (const auto& d : dump["dialogs"])
        if (d == name) return true;
    return false;
}

// The account's ledger rows of one type (the admin command's listing).
inline int LedgerRows(const TestServer& server, const std::string& id, const std::string& type) {
    std::string out;
    server.Admin({"ledger", id}, &out);
    std::istringstream in(out);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string rowId, rowType;
        if (f >> rowId >> rowType && rowType == type) ++n;
    }
    return n;
}

// The account's balance in the server's database; nothing when it cannot be read.
inline std::optional<long long> ServerCoins(const TestServer& server, const std::string& id) {
    sqlite3* db = nullptr;
    std::optional<long long> coins;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT coins FROM accounts WHERE player_id = ?", -1, &st,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) coins = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return coins;
}

// Sets the account's sign-in cards in the server's database (the next login reads them).
inline bool SetSignInCards(const TestServer& server, const std::string& id, int cards) {
    sqlite3* db = nullptr;
    bool done = false;
    if (sqlite3_open(server.DbPath().c_str(), &db) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "UPDATE accounts SET sign_in_cards = ? WHERE player_id = ?", -1,
                               &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_int(st, 1, cards);
            sqlite3_bind_text(st, 2, id.c_str(), -1, SQLITE_TRANSIENT);
            done = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return done;
}

// The account's sign-in cards in the server's database; nothing when they cannot be read.
inline std::optional<int> ServerSignInCards(const TestServer& server, const std::string& id) {
    sqlite3* db = nullptr;
    std::optional<int> cards;
    if (sqlite3_open_v2(server.DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sign_in_cards FROM accounts WHERE player_id = ?", -1,
                               &st, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) cards = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return cards;
}

}  // namespace testing_support
