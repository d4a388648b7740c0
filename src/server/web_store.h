#pragma once
// What the web API keeps: profile changes, photos and their numbers, social links and
// the secrets they hand out, analytics events. It works on the game's SQLite file through
// a connection of its own, so web requests never wait on the game's connection lock;
// SQLite's own locking (WAL, immediate transactions) keeps the two in step.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace server {

struct WebAccount {
    std::string playerId;
    std::string nickname;
    std::string photoId;
    bool banned = false;
};

enum class ProfileUpdate { Saved, NicknameTaken, NoAccount, Failed };
enum class PhotoSave { Saved, NotHandedOut, Failed };

struct SocialProfile {
    std::string type, id, name, firstName, lastName, email, gender;
};

struct SocialBinding {
    bool linkedBefore = false;
    std::string playerId;  // the account the social account belongs to
};

struct TrackedEvent {
    int64_t seq = 0;
    std::string name;
    std::string time;
    std::string paramsJson;  // an object, checked by the caller
};

class WebStore {
public:
    // Opens its connection and adds the web API's tables; null with a reason.
    static std::unique_ptr<WebStore> Open(const std::string& path, std::string& error);
    ~WebStore();

    std::optional<WebAccount> FindAccount(const std::string& playerId);
    bool SetDeviceId(const std::string& playerId, const std::string& deviceId);
    // The nickname is taken when another account has it, ASCII letters compared without case.
    ProfileUpdate UpdateProfile(const std::string& playerId, const std::string& nickname,
                                const std::string& gender);

    // Hands out the player's next photo number.
    std::optional<int64_t> NextPhotoNumber(const std::string& playerId);
    // Keeps the PNG as the player's one photo under number, which must have been handed
    // out and not used yet; the account's photo id becomes PLAYERID_NUMBER.
    PhotoSave SavePhoto(const std::string& playerId, int64_t number, const std::string& png);
    std::optional<std::string> LoadPhoto(const std::string& playerId, int64_t number);

    // The account the social account belongs to: its owner, or opid when it had none (then
    // it is linked now). newSecretHash, when not empty and the owner is another account, is
    // kept as one more login secret of the owner.
    std::optional<SocialBinding> BindSocial(const SocialProfile& profile, const std::string& opid);
    bool AddLoginSecret(const std::string& playerId, const std::string& secretHash);
    std::vector<std::string> LoginSecretHashes(const std::string& playerId);

    // Stores the batch in one transaction; events already stored (same installation and
    // seq) are skipped. False when the database fails (nothing stored then).
    bool StoreEvents(const std::string& installationId, const std::string& playerId,
                     const std::vector<TrackedEvent>& events, int& stored, int& skipped);

private:
    explicit WebStore(sqlite3* db) : db_(db) {}
    std::mutex mutex_;
    sqlite3* db_;
};

// Opens a connection of the same file for readers that must not hold the writers' lock.
sqlite3* OpenReadConnection(const std::string& path, std::string& error);

}  // namespace server
