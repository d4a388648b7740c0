/*
 * Runs the web API's SQL on one SQLite connection that WebStore owns from Open to its destructor.
 * Each public method called on an open store takes mutex_ for its whole length, because
 * transactions and sqlite3_changes belong to the connection and another thread's statement in
 * between would mix with them. Methods that must check before they write, or write several rows
 * together, wrap the work in a Transaction and report success only after Commit. Photos take two
 * calls: NextPhotoNumber reserves a number, and SavePhoto accepts it later.
 */
#include "server/web_store.h"

#include "server/sqlite_statement.h"

namespace server {

namespace {

// Each statement has IF NOT EXISTS, so the script can run again on a file that already has the
// tables. The last two indexes are on accounts and match_records, which are not created here, so
// those tables must exist before WebStore::Open. The UNIQUE pair in events is what lets
// StoreEvents recognise an event sent again.
const char* kWebSchema = R"sql(
CREATE TABLE IF NOT EXISTS photo_numbers (
  player_id TEXT PRIMARY KEY,
  last_given INTEGER NOT NULL DEFAULT 0,
  last_saved INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS photos (
  player_id TEXT PRIMARY KEY,
  number INTEGER NOT NULL,
  png BLOB NOT NULL,
  saved_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS social_accounts (
  social_type TEXT NOT NULL,
  social_id TEXT NOT NULL,
  player_id TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  first_name TEXT NOT NULL DEFAULT '',
  last_name TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  gender TEXT NOT NULL DEFAULT 'N',
  linked_at TEXT NOT NULL DEFAULT (datetime('now')),
  PRIMARY KEY (social_type, social_id)
);
CREATE TABLE IF NOT EXISTS account_secrets (
  player_id TEXT NOT NULL,
  secret_hash TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE INDEX IF NOT EXISTS account_secrets_player ON account_secrets (player_id);
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  installation_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  player_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL,
  params TEXT NOT NULL DEFAULT '{}',
  client_time TEXT NOT NULL DEFAULT '',
  received_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (installation_id, seq)
);
CREATE INDEX IF NOT EXISTS accounts_nickname ON accounts (nickname COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS match_records_ended ON match_records (ended_at);
)sql";

}  // namespace

std::unique_ptr<WebStore> WebStore::Open(const std::string& path, std::string& error) {
    sqlite3* db = OpenDatabase(path, "the web tables of ", [](sqlite3* d, std::string& why) { return Exec(d, kWebSchema, why); }, error);
    if (!db) return nullptr;
    // The constructor is private, so std::make_unique could not call it. From here on the WebStore
    // owns db and closes it.
    return std::unique_ptr<WebStore>(new WebStore(db));
}

WebStore::~WebStore() {
    sqlite3_close(db_);
}

// The caller owns the returned handle and has to close it. The connection cannot write, and
// FULLMUTEX makes SQLite serialise calls on it, so threads may share the handle.
sqlite3* OpenReadConnection(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr) !=
        SQLITE_OK) {
        // SQLite usually gives a handle even when opening fails; it holds the message and still
        // needs closing, so the text is copied first. Closing a null handle does nothing.
        error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5 seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

std::optional<WebAccount> WebStore::FindAccount(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "SELECT player_id, nickname, photo_id, banned FROM accounts WHERE player_id = ?1");
    s.Bind(1, playerId);
    // An unknown player and a failed query both end here, so the caller cannot tell them apart.
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return WebAccount{s.Text(0), s.Text(1), s.Text(2), s.Int(3) != 0};
}

bool WebStore::SetDeviceId(const std::string& playerId, const std::string& deviceId) {
    std::lock_guard lock(mutex_);
    Statement s(db_, "UPDATE accounts SET device_id = ?1 WHERE player_id = ?2");
    s.Bind(1, deviceId).Bind(2, playerId);
    // An UPDATE that matches no row also ends with SQLITE_DONE, so the change count is what shows
    // that the account exists. Writing the same device id again still counts as one change.
    return s.Step() == SQLITE_DONE && sqlite3_changes(db_) == 1;
}

ProfileUpdate WebStore::UpdateProfile(const std::string& playerId, const std::string& nickname,
                                      const std::string& gender) {
    std::lock_guard lock(mutex_);
    // Immediate: the check and the write happen under one write lock, so two players
    // asking for the same name at once cannot both get it.
    Transaction t(db_);
    if (!t.Open()) return ProfileUpdate::Failed;
    // Leaving out the player's own row lets them keep their name while changing gender, or change
    // only its case, such as "Bob" to "BOB".
    Statement taken(db_,
                    "SELECT 1 FROM accounts WHERE nickname = ?1 COLLATE NOCASE AND player_id <> ?2 "
                    "LIMIT 1");
    taken.Bind(1, nickname).Bind(2, playerId);
    int rc = taken.Step();
    if (rc == SQLITE_ROW) return ProfileUpdate::NicknameTaken;
    if (rc != SQLITE_DONE) return ProfileUpdate::Failed;
    Statement upd(db_, "UPDATE accounts SET nickname = ?1, gender = ?2 WHERE player_id = ?3");
    upd.Bind(1, nickname).Bind(2, gender).Bind(3, playerId);
    if (upd.Step() != SQLITE_DONE) return ProfileUpdate::Failed;
    // No row changed means that the player id has no account; this return comes before Commit.
    if (sqlite3_changes(db_) != 1) return ProfileUpdate::NoAccount;
    return t.Commit() ? ProfileUpdate::Saved : ProfileUpdate::Failed;
}

// The insert and the increment are one statement, so two requests cannot get the same number. A
// new player gets 1, then 2, and so on; a number that is never used just leaves a gap.
std::optional<int64_t> WebStore::NextPhotoNumber(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    Statement s(db_,
                "INSERT INTO photo_numbers (player_id, last_given) VALUES (?1, 1) "
                "ON CONFLICT(player_id) DO UPDATE SET last_given = last_given + 1 "
                "RETURNING last_given");
    s.Bind(1, playerId);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    int64_t n = s.Int(0);
    // The first step returned the row with the statement still unfinished; this one runs it to its
    // end so that the write is completed.
    s.Step();
    return n;
}

PhotoSave WebStore::SavePhoto(const std::string& playerId, int64_t number, const std::string& png) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return PhotoSave::Failed;
    Statement given(db_, "SELECT last_given, last_saved FROM photo_numbers WHERE player_id = ?1");
    given.Bind(1, playerId);
    if (given.Step() != SQLITE_ROW) return PhotoSave::NotHandedOut;
    // The number must lie above last_saved and at most at last_given. With last_given 5 and
    // last_saved 3, numbers 4 and 5 pass while 3 and 6 do not; once 5 is saved, 4 is refused too,
    // so a late upload cannot replace a newer photo.
    if (number > given.Int(0) || number <= given.Int(1)) return PhotoSave::NotHandedOut;
    Statement mark(db_, "UPDATE photo_numbers SET last_saved = ?1 WHERE player_id = ?2");
    mark.Bind(1, number).Bind(2, playerId);
    Statement put(db_,
                  "INSERT INTO photos (player_id, number, png) VALUES (?1, ?2, ?3) "
                  "ON CONFLICT(player_id) DO UPDATE SET number = excluded.number, "
                  "png = excluded.png, saved_at = datetime('now')");
    put.Bind(1, playerId).Bind(2, number).BindBlob(3, png);
    Statement account(db_, "UPDATE accounts SET photo_id = ?1 WHERE player_id = ?2");
    account.Bind(1, playerId + "_" + std::to_string(number)).Bind(2, playerId);
    // The statements prepared above run only here, in this order, and the first failure stops the
    // rest. The number, the image and the account's photo id are committed together, so they
    // cannot disagree after a failure halfway.
    if (mark.Step() != SQLITE_DONE || put.Step() != SQLITE_DONE || account.Step() != SQLITE_DONE)
        return PhotoSave::Failed;
    return t.Commit() ? PhotoSave::Saved : PhotoSave::Failed;
}

std::optional<std::string> WebStore::LoadPhoto(const std::string& playerId, int64_t number) {
    std::lock_guard lock(mutex_);
    // There is one row per player, so an older number finds nothing once a newer photo is saved.
    Statement s(db_, "SELECT png FROM photos WHERE player_id = ?1 AND number = ?2");
    s.Bind(1, playerId).Bind(2, number);
    if (s.Step() != SQLITE_ROW) return std::nullopt;
    return s.Blob(0);
}

std::optional<SocialBinding> WebStore::BindSocial(const SocialProfile& p, const std::string& opid) {
    std::lock_guard lock(mutex_);
    Transaction t(db_);
    if (!t.Open()) return std::nullopt;
    Statement owner(
        db_, "SELECT player_id FROM social_accounts WHERE social_type = ?1 AND social_id = ?2");
    owner.Bind(1, p.type).Bind(2, p.id);
    int rc = owner.Step();
    // An existing link wins over opid, and the stored name, email and other profile fields are not
    // refreshed.
    if (rc == SQLITE_ROW) return SocialBinding{true, owner.Text(0)};
    if (rc != SQLITE_DONE) return std::nullopt;
    Statement link(db_,
                   "INSERT INTO social_accounts (social_type, social_id, player_id, name, "
                   "first_name, last_name, email, gender) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    link.Bind(1, p.type).Bind(2, p.id).Bind(3, opid).Bind(4, p.name).Bind(5, p.firstName);
    link.Bind(6, p.lastName).Bind(7, p.email).Bind(8, p.gender);
    if (link.Step() != SQLITE_DONE || !t.Commit()) return std::nullopt;
    return SocialBinding{false, opid};
}

bool WebStore::AddLoginSecret(const std::string& playerId, const std::string& secretHash) {
    std::lock_guard lock(mutex_);
    // The table has no unique key, so a player can have several secrets and a new one does not
    // replace the earlier ones.
    Statement s(db_, "INSERT INTO account_secrets (player_id, secret_hash) VALUES (?1, ?2)");
    s.Bind(1, playerId).Bind(2, secretHash);
    return s.Step() == SQLITE_DONE;
}

std::vector<std::string> WebStore::LoginSecretHashes(const std::string& playerId) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    Statement s(db_, "SELECT secret_hash FROM account_secrets WHERE player_id = ?1 ORDER BY rowid");
    s.Bind(1, playerId);
    while (s.Step() == SQLITE_ROW) out.push_back(s.Text(0));
    return out;
}

// An empty batch succeeds with both counts at 0. Sending a batch of three again after it was
// stored gives stored 0 and skipped 3, so a client may repeat a request whose answer it lost.
bool WebStore::StoreEvents(const std::string& iid, const std::string& playerId,
                           const std::vector<TrackedEvent>& events, int& stored, int& skipped) {
    std::lock_guard lock(mutex_);
    stored = skipped = 0;
    Transaction t(db_);
    if (!t.Open()) return false;
    for (const auto& e : events) {
        // OR IGNORE turns a repeated installation and seq into a statement that succeeds but
        // changes no row, and the change count below sorts it under skipped.
        Statement s(db_,
                    "INSERT OR IGNORE INTO events (installation_id, seq, player_id, name, params, "
                    "client_time) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        s.Bind(1, iid).Bind(2, e.seq).Bind(3, playerId).Bind(4, e.name).Bind(5, e.paramsJson);
        s.Bind(6, e.time);
        if (s.Step() != SQLITE_DONE) return false;
        (sqlite3_changes(db_) == 1 ? stored : skipped)++;
    }
    if (!t.Commit()) {
        // The counts were raised before the commit, so they are cleared when it fails and nothing
        // was kept.
        stored = skipped = 0;
        return false;
    }
    return true;
}

}  // namespace server
