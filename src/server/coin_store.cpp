/*
 * Applies coin grants to the SQLite file. Each granting operation takes the mutex, opens a
 * transaction, reads the account's state through the helpers, lets the rules decide, then writes
 * the new state and calls Credit for the money and its ledger row; Commit comes last, so coins and
 * the state that justifies them change together. An empty optional means the account could not be
 * read or a write failed, while a request turned down by the rules returns a result carrying the
 * refusal. Month, Ledger and ClockOffset only read, under the same mutex.
 */
#include "server/coin_store.h"

#include <charconv>

#include "server/sqlite_statement.h"

namespace server {

namespace {

// Run at each Open, so every statement must tolerate tables that already exist. The primary keys
// do more than index: the upserts below name them in ON CONFLICT, and the one on result_bonuses
// allows one bonus row per player and match. The default of -1 for gift_taken equals kNoGift.
const char* kCoinSchema = R"sql(
CREATE TABLE IF NOT EXISTS coin_ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  type TEXT NOT NULL,
  amount INTEGER NOT NULL,
  balance INTEGER NOT NULL,
  time TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS coin_ledger_player ON coin_ledger (player_id, id);
CREATE TABLE IF NOT EXISTS sign_months (
  player_id TEXT NOT NULL,
  month TEXT NOT NULL,
  record TEXT NOT NULL,
  gift_taken INTEGER NOT NULL DEFAULT -1,
  PRIMARY KEY (player_id, month)
);
CREATE TABLE IF NOT EXISTS coin_allowances (
  player_id TEXT NOT NULL,
  type TEXT NOT NULL,
  day TEXT NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (player_id, type, day)
);
CREATE TABLE IF NOT EXISTS result_bonuses (
  player_id TEXT NOT NULL,
  match_id TEXT NOT NULL,
  PRIMARY KEY (player_id, match_id)
);
)sql";

// Types counted per day; "fbl" counts for ever under the day "ever".
std::string AllowanceDay(const std::string& type, const Day& today) {
    // A fixed key keeps one row that no change of date can replace, which is what lets FreeCoins
    // read "ever taken" from an ordinary count.
    return type == "fbl" ? "ever" : today.Iso();
}

// No row means nothing taken yet, so counters need no reset at midnight: a new day is simply a new
// key that starts at 0.
int Allowance(sqlite3* db, const std::string& playerId, const std::string& type,
              const std::string& day) {
    Statement s(db, "SELECT count FROM coin_allowances WHERE player_id = ?1 AND type = ?2 AND day = ?3");
    s.Bind(1, playerId).Bind(2, type).Bind(3, day);
    return s.Step() == SQLITE_ROW ? int(s.Int(0)) : 0;
}

// The first take of a day inserts a count of 1; later ones hit the primary key and add 1 to the
// stored count. It must share a transaction with the credit it counts, or one could be kept
// without the other.
bool CountAllowance(sqlite3* db, const std::string& playerId, const std::string& type,
                    const std::string& day) {
    Statement s(db,
                "INSERT INTO coin_allowances (player_id, type, day, count) VALUES (?1, ?2, ?3, 1) "
                "ON CONFLICT (player_id, type, day) DO UPDATE SET count = count + 1");
    s.Bind(1, playerId).Bind(2, type).Bind(3, day);
    return s.Step() == SQLITE_DONE;
}

// The account's last treasure-box take as stored ("" when never taken) in r.lastTake, and
// the box's state now; nothing when the account cannot be read.
std::optional<BoxState> ReadTreasure(sqlite3* db, const std::string& playerId, int64_t now,
                                     const EconomySettings& settings, TreasureResult& r) {
    Statement s(db, "SELECT treasure_time FROM accounts WHERE player_id = ?1");
    s.Bind(1, playerId);
    // Covers an unknown player as well as a failed query.
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    r.lastTake = s.Text(0);
    return TreasureBoxState(ParseTreasureTime(r.lastTake), now, settings);
}

// The box starts counting from now (r.lastTake); false when the write failed.
bool RestartBox(sqlite3* db, const std::string& playerId, int64_t now, TreasureResult& r) {
    // The same text is stored and handed back, so the caller's time and the database's agree to
    // the second.
    r.lastTake = TreasureTimeText(now);
    Statement u(db, "UPDATE accounts SET treasure_time = ?1 WHERE player_id = ?2");
    u.Bind(1, r.lastTake).Bind(2, playerId);
    return u.Step() == SQLITE_DONE;
}

// The account's latest win in the bonus zone that ended within the window and has had no
// video bonus yet: its match id, or "" when there is none.
std::string ResultBonusMatch(sqlite3* db, const std::string& playerId,
                             const EconomySettings& settings) {
    // A win is red_player with winner 0 or black_player with winner 1. The window is bound as an
    // SQLite time modifier: 600 becomes "-600 seconds", counted back from now. Matches already in
    // result_bonuses are skipped before the newest is picked, so after the latest win is rewarded
    // an earlier one still inside the window can be returned.
    Statement s(db,
                "SELECT r.match_id FROM match_records r WHERE r.zone = ?2 AND r.match_id IS NOT "
                "NULL AND ((r.red_player = ?1 AND r.winner = 0) OR (r.black_player = ?1 AND "
                "r.winner = 1)) AND r.ended_at >= datetime('now', ?3) AND NOT EXISTS (SELECT 1 "
                "FROM result_bonuses b WHERE b.player_id = ?1 AND b.match_id = r.match_id) "
                "ORDER BY r.id DESC LIMIT 1");
    s.Bind(1, playerId)
        .Bind(2, settings.resultVideoZone)
        .Bind(3, "-" + std::to_string(settings.resultVideoWindowSeconds) + " seconds");
    return s.Step() == SQLITE_ROW ? s.Text(0) : std::string();
}

std::optional<int64_t> Balance(sqlite3* db, const std::string& playerId) {
    Statement s(db, "SELECT coins FROM accounts WHERE player_id = ?1");
    s.Bind(1, playerId);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Int(0);
}

// Looks up the month without creating it; the row is first written by Sign.
std::optional<MonthView> ReadMonth(sqlite3* db, const std::string& playerId, const Day& today) {
    Statement s(db, "SELECT record, gift_taken FROM sign_months WHERE player_id = ?1 AND month = ?2");
    s.Bind(1, playerId).Bind(2, today.MonthKey());
    int rc = s.Step();
    if (rc == SQLITE_ROW) return MonthView{s.Text(0), int(s.Int(1))};
    // A failed read must stay distinct from "no row": taken for a new month, it would let Sign
    // overwrite the stored record with a nearly empty one.
    if (rc != SQLITE_DONE) return std::nullopt;
    return MonthView{EmptyRecord(today), kNoGift};
}

}  // namespace

std::unique_ptr<CoinStore> CoinStore::Open(const std::string& path, std::string& error) {
    sqlite3* db = OpenDatabase(path, "the coin tables of ", [](sqlite3* d, std::string& why) { return Exec(d, kCoinSchema, why); }, error);
    if (!db) return nullptr;
    // The constructor is private, so std::make_unique could not call it. From here the store owns
    // the connection and closes it in its destructor.
    return std::unique_ptr<CoinStore>(new CoinStore(db));
}

CoinStore::~CoinStore() { sqlite3_close(db_); }

// Within a transaction: adds amount to the balance and writes the ledger row.
bool CoinStore::Credit(const std::string& playerId, const std::string& type, int64_t amount,
                       int64_t& balance) {
    // RETURNING gives the balance after the addition without a second query, and gives no row when
    // the player does not exist. With 500 coins and an amount of 1000, the ledger row holds amount
    // 1000 and balance 1500.
    Statement u(db_, "UPDATE accounts SET coins = coins + ?1 WHERE player_id = ?2 RETURNING coins");
    u.Bind(1, amount).Bind(2, playerId);
    if (u.Step() != SQLITE_ROW) return false;
    balance = u.Int(0);
    Statement l(db_, "INSERT INTO coin_ledger (player_id, type, amount, balance) VALUES (?1, ?2, ?3, ?4)");
    l.Bind(1, playerId).Bind(2, type).Bind(3, amount).Bind(4, balance);
    return l.Step() == SQLITE_DONE;
}

std::optional<MonthView> CoinStore::Month(const std::string& playerId, const Day& today) {
    std::lock_guard lock(mutex_);
    return ReadMonth(db_, playerId, today);
}

std::optional<SignResult> CoinStore::Sign(const std::string& playerId, const Day& today,
                                          const SignRequest& request,
                                          const EconomySettings& settings,
                                          int configuredVideoBonus) {
    // The connection is shared by all callers of this store; without the lock another thread's
    // statements could land inside this transaction.
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return std::nullopt;
    auto month = ReadMonth(db_, playerId, today);
    Statement c(db_, "SELECT sign_in_cards FROM accounts WHERE player_id = ?1");
    c.Bind(1, playerId);
    if (!month || c.Step() != SQLITE_ROW) return std::nullopt;
    SignState state{month->record, month->giftTaken, int(c.Int(0))};
    SignResult result;
    result.decision = DecideSign(state, today, request, settings, configuredVideoBonus);
    const SignDecision& d = result.decision;
    // Nothing has been written yet. The balance in a refused result stays 0, unlike in FreeCoins,
    // which fills it in beforehand.
    if (!d.accepted) return result;
    // The row takes the whole record and gift level from the decision instead of merging them,
    // which is right only because the state was read in this same transaction.
    Statement m(db_,
                "INSERT INTO sign_months (player_id, month, record, gift_taken) VALUES (?1, ?2, ?3, ?4) "
                "ON CONFLICT (player_id, month) DO UPDATE SET record = ?3, gift_taken = ?4");
    m.Bind(1, playerId).Bind(2, today.MonthKey()).Bind(3, d.after.record).Bind(4, int64_t(d.after.giftTaken));
    Statement cards(db_, "UPDATE accounts SET sign_in_cards = ?1 WHERE player_id = ?2");
    cards.Bind(1, int64_t(d.after.cards)).Bind(2, playerId);
    if (m.Step() != SQLITE_DONE || cards.Step() != SQLITE_DONE) return std::nullopt;
    const char* signType = request.missedDay ? "dr_resign" : "dr_sign";
    // This credit is made even when signCoins is 0, so an accepted sign always sets the balance.
    // Gift and bonus get ledger rows of their own when above 0: from 200 coins, a sign of 1000 and
    // a gift of 1000 leave rows with balances 1200 and 2200, and the result reports 2200.
    if (!Credit(playerId, signType, d.signCoins, result.balance)) return std::nullopt;
    if (d.giftCoins > 0 && !Credit(playerId, "dr_gift_" + std::to_string(d.gift), d.giftCoins, result.balance))
        return std::nullopt;
    if (d.bonusCoins > 0 && !Credit(playerId, "dr_video", d.bonusCoins, result.balance))
        return std::nullopt;
    if (!t.Commit()) return std::nullopt;
    return result;
}

std::optional<FreeCoinResult> CoinStore::FreeCoins(const std::string& playerId,
                                                   const std::string& type, int64_t requested,
                                                   const Day& today,
                                                   const EconomySettings& settings,
                                                   const FreeCoinLimits& limits) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return std::nullopt;
    auto balance = Balance(db_, playerId);
    if (!balance) return std::nullopt;
    std::string day = AllowanceDay(type, today);
    FreeCoinState state;
    state.balance = *balance;
    state.takenToday = Allowance(db_, playerId, type, day);
    // For "fbl" the count was read under "ever", so anything above 0 means it was taken on some
    // day, not just today.
    state.facebookTaken = type == "fbl" && state.takenToday > 0;
    // The match id is kept because the row written after the grant must name the same match that
    // made the bonus due.
    const std::string bonusMatch = type == "rve" ? ResultBonusMatch(db_, playerId, settings) : "";
    state.resultBonusDue = !bonusMatch.empty();
    FreeCoinResult result;
    // Set before the decision so that a refused request still reports the current balance; Credit
    // replaces it on a grant.
    result.balance = *balance;
    result.decision = DecideFreeCoins(type, requested, state, settings, limits);
    if (!result.decision.granted) return result;
    if (!CountAllowance(db_, playerId, type, day) ||
        !Credit(playerId, "afc_" + type, result.decision.coins, result.balance))
        return std::nullopt;
    if (type == "rve") {
        // Marks the match as rewarded. A second row for the same player and match would break the
        // primary key, fail the step and leave the grant uncommitted.
        Statement b(db_, "INSERT INTO result_bonuses (player_id, match_id) VALUES (?1, ?2)");
        b.Bind(1, playerId).Bind(2, bonusMatch);
        if (b.Step() != SQLITE_DONE) return std::nullopt;
    }
    // The CASE compares with the date stored before this UPDATE, although the same statement
    // replaces it: a second relief on one day turns 1 into 2, and the first on another day
    // restarts at 1.
    if (type == "bkr") {
        // The relief's day and count travel in the login reply ("bd", "bt").
        Statement b(db_,
                    "UPDATE accounts SET bankrupt_times = CASE WHEN bankrupt_date = ?1 "
                    "THEN bankrupt_times + 1 ELSE 1 END, bankrupt_date = ?1 WHERE player_id = ?2");
        b.Bind(1, today.Iso()).Bind(2, playerId);
        if (b.Step() != SQLITE_DONE) return std::nullopt;
    }
    if (!t.Commit()) return std::nullopt;
    return result;
}

std::optional<TreasureResult> CoinStore::TakeTreasure(const std::string& playerId, int64_t now,
                                                      const EconomySettings& settings) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return std::nullopt;
    TreasureResult r;
    // Also fills r.lastTake with the stored time, so a refusal can tell the caller when the
    // count-down began.
    auto state = ReadTreasure(db_, playerId, now, settings, r);
    if (!state) return std::nullopt;
    if (*state != BoxState::Ready) {
        r.refusal = "the box is not full";
        return r;
    }
    int64_t balance = 0;
    // The chain stops at the first failure, before Commit. The local balance only serves Credit,
    // as a treasure result carries none.
    if (!RestartBox(db_, playerId, now, r) ||
        !Credit(playerId, "tb_take", settings.treasureCoins, balance) || !t.Commit())
        return std::nullopt;
    r.done = true;
    r.coins = settings.treasureCoins;
    return r;
}

std::optional<TreasureResult> CoinStore::RestartTreasure(const std::string& playerId, int64_t now,
                                                         const EconomySettings& settings) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return std::nullopt;
    TreasureResult r;
    auto state = ReadTreasure(db_, playerId, now, settings, r);
    if (!state) return std::nullopt;
    // A full box may be restarted too (the player's clock may run ahead of ours); a box
    // still counting down may not, or the count-down could be dodged.
    if (*state == BoxState::CountingDown) {
        r.refusal = "the box is counting down";
        return r;
    }
    // No Credit here: a restart moves the start time, leaves r.coins at 0 and writes no ledger
    // row.
    if (!RestartBox(db_, playerId, now, r) || !t.Commit()) return std::nullopt;
    r.done = true;
    return r;
}

// Rows come oldest first and the limit counts from the start of the account's history. SQLite
// takes a negative limit as no limit.
std::vector<LedgerRow> CoinStore::Ledger(const std::string& playerId, int limit) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT id, player_id, type, amount, balance, time FROM coin_ledger "
                "WHERE player_id = ?1 ORDER BY id LIMIT ?2");
    s.Bind(1, playerId).Bind(2, int64_t(limit));
    std::vector<LedgerRow> rows;
    while (s.Step() == SQLITE_ROW)
        rows.push_back({s.Int(0), s.Text(1), s.Text(2), s.Int(3), s.Int(4), s.Text(5)});
    return rows;
}

int64_t CoinStore::ClockOffset() {
    std::lock_guard lock(mutex_);
    Statement s(db_, "SELECT value FROM settings WHERE key = ?1");
    s.Bind(1, std::string(kSettingClockOffset));
    if (s.Step() != SQLITE_ROW) return 0;
    std::string text = s.Text(0);
    int64_t offset = 0;
    // from_chars leaves offset at 0 when the text does not start with a number or does not fit,
    // and ignores what follows the digits: "-3600" gives -3600, "+5" gives 0.
    std::from_chars(text.data(), text.data() + text.size(), offset);
    return offset;
}

}  // namespace server
