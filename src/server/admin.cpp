/*
 * Turns one admin command line into a change in the database and, where a running server has to
 * react, a queued command for it. The database change comes first and the command is queued only
 * once it has succeeded. The exit code is 0 for success, 1 when the storage or the account is the
 * obstacle, and 2 when the arguments are.
 */
#include "server/admin.h"

#include <charconv>

#include "server/coin_store.h"
#include "wire/codec.h"

namespace server {

int RunAdmin(Storage& storage, const std::vector<std::string>& a, std::string& out,
             const std::string& dbPath) {
    auto usage = [&] {
        out =
            "usage: admin ban ID | unban ID | maintenance on|off | moderator-message TEXT | coins "
            "ID AMOUNT | ledger ID | clock-offset SECONDS";
        return 2;
    };
    if (a.empty()) return usage();
    const std::string& cmd = a[0];
    if ((cmd == "ban" || cmd == "unban") && a.size() == 2) {
        if (!storage.SetBanned(a[1], cmd == "ban")) {
            out = "no account " + a[1];
            return 1;
        }
        // Only a ban is queued, since an unbanned account has no connection to end.
        if (cmd == "ban") storage.EnqueueAdminCommand("kick", a[1]);
        out = a[1] + (cmd == "ban" ? " banned" : " unbanned");
        return 0;
    }
    if (cmd == "maintenance" && a.size() == 2 && (a[1] == "on" || a[1] == "off")) {
        if (!storage.SetSetting(kSettingMaintenance, a[1] == "on" ? "1" : "0")) {
            out = "cannot store the maintenance setting";
            return 1;
        }
        storage.EnqueueAdminCommand("maintenance", a[1]);
        out = "maintenance " + a[1];
        return 0;
    }
    // An empty text falls through to the usage message.
    if (cmd == "moderator-message" && a.size() == 2 && !a[1].empty()) {
        // Refused here, where the operator sees it, rather than dropped by the server.
        if (a[1].size() > wire::kMaxStringLength) {
            out = "the message has " + std::to_string(a[1].size()) + " bytes; at most " +
                  std::to_string(wire::kMaxStringLength) + " travel";
            return 2;
        }
        if (!wire::IsValidUtf8(a[1])) {
            out = "the message is not valid UTF-8";
            return 2;
        }
        // The queue is the message's only store, so failing to queue it fails the command.
        if (!storage.EnqueueAdminCommand("moderator-message", a[1])) {
            out = "cannot queue the message";
            return 1;
        }
        out = "message queued for the running server";
        return 0;
    }
    if (cmd == "coins" && a.size() == 3) {
        int64_t amount = 0;
        auto r = std::from_chars(a[2].data(), a[2].data() + a[2].size(), amount);
        // The pointer test refuses trailing text: "12x" parses as 12 but stops before the x. A
        // negative amount is accepted, while a leading plus sign or a space is not.
        if (r.ec != std::errc() || r.ptr != a[2].data() + a[2].size()) {
            out = "AMOUNT must be an integer, not \"" + a[2] + "\"";
            return 2;
        }
        auto balance = storage.AddCoins(a[1], amount);
        if (!balance) {
            // AddCoins gives nothing for an unknown account as well as for an overflow; reading
            // the balance tells the two apart.
            if (auto now = storage.GetCoins(a[1])) {
                out = "adding " + a[2] + " to " + std::to_string(*now) +
                      " coins would overflow the balance; nothing changed";
                return 2;
            }
            out = "no account " + a[1];
            return 1;
        }
        // The command carries only the account, because the new balance is already stored.
        storage.EnqueueAdminCommand("coins", a[1]);
        out = a[1] + " now has " + std::to_string(*balance) + " coins";
        return 0;
    }
    if (cmd == "ledger" && a.size() == 2) {
        // Checked first so that an unknown ID gives an error, while a known account without
        // entries gives the heading alone.
        if (!storage.FindAccount(a[1])) {
            out = "no account " + a[1];
            return 1;
        }
        std::string error;
        auto coins = CoinStore::Open(dbPath, error);
        if (!coins) {
            out = error;
            return 1;
        }
        out = "id\ttype\tamount\tbalance\ttime";
        for (const LedgerRow& r : coins->Ledger(a[1], 1000))
            out += "\n" + std::to_string(r.id) + "\t" + r.type + "\t" + std::to_string(r.amount) +
                   "\t" + std::to_string(r.balance) + "\t" + r.time;
        return 0;
    }
    if (cmd == "clock-offset" && a.size() == 2) {
        // The number is parsed only to validate it; the setting keeps the text as typed.
        int64_t seconds = 0;
        auto r = std::from_chars(a[1].data(), a[1].data() + a[1].size(), seconds);
        if (r.ec != std::errc() || r.ptr != a[1].data() + a[1].size()) {
            out = "SECONDS must be an integer, not \"" + a[1] + "\"";
            return 2;
        }
        if (!storage.SetSetting(kSettingClockOffset, a[1])) {
            out = "cannot store the clock offset";
            return 1;
        }
        out = "clock offset " + a[1] + " s (used by a server whose economy.testClock is on)";
        return 0;
    }
    // Reached by unknown commands, wrong argument counts and a maintenance value other than on or
    // off.
    return usage();
}

}  // namespace server
