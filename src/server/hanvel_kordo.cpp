#include "server/hanvel_kordo.h"

#include <spdlog/spdlog.h>

#include <map>

#include "wire/server_constants.h"

namespace server {

using wire::ServerConstants;

wire::Object MyRecordReply(Services& services, const User& user) {
    wire::Object o;
    o.PutBool(ServerConstants::DISABLE_LOGIN, services.maintenance.load());
    o.PutLong(ServerConstants::COINS, services.storage.GetCoins(user.name).value_or(0));
    return o;
}

wire::Object CountReply(Services& services) {
    return wire::Object().PutInt(ServerConstants::COUNT, services.userCount.load());
}

namespace {

struct PlayerInfo {
    wire::Object init;  // the "init.i" parameters
};

class HanvelKordoRoom final : public RoomExtension {
public:
    void OnUserLeave(RoomContext&, const UserPtr& user) override { announced_.erase(user->id); }

    void OnRequest(RoomContext& room, const UserPtr& sender, std::string_view cmd,
                   const wire::Object& params) override {
        if (cmd == ServerConstants::GET_MY_RECORD) {
            room.SendTo(sender, cmd, MyRecordReply(room.Server(), *sender));
            return;
        }
        if (cmd == ServerConstants::COUNT_Z) {
            room.SendTo(sender, cmd, CountReply(room.Server()));
            return;
        }
        std::string_view code;
        if (cmd.substr(0, ServerConstants::ACT_INIT.size()) == ServerConstants::ACT_INIT)
            code = cmd.substr(ServerConstants::ACT_INIT.size());
        else if (cmd.substr(0, ServerConstants::ACT_GAME.size()) == ServerConstants::ACT_GAME)
            code = cmd.substr(ServerConstants::ACT_GAME.size());
        else {
            spdlog::debug("HanvelKordo room {}: unknown command \"{}\" dropped", room.RoomId(),
                          cmd);
            return;
        }
        if (code.empty()) return;
        if (cmd == std::string(ServerConstants::ACT_INIT) + std::string(ServerConstants::INIT_ME)) {
            announced_[sender->id].init = params;
            MaybeStart(room);
            return;
        }
        room.SendToAll(code, params);
    }

private:
    // Both players announced: send "ig" with their data, in the order they joined.
    void MaybeStart(RoomContext& room) {
        const auto& members = room.Members();
        if (members.size() != 2 || started_) return;
        for (const auto& m : members)
            if (!announced_.count(m->id)) return;
        wire::Object ig;
        std::vector<std::string> ids, nicknames, photos, genders;
        std::vector<int32_t> versions;
        for (const auto& m : members) {
            const wire::Object& init = announced_[m->id].init;
            auto account = room.Server().storage.FindAccount(m->name);
            ids.push_back(m->name);
            nicknames.push_back(init.GetUtfStringOr(ServerConstants::PLAYER_NICKNAME,
                                                    account ? account->nickname : m->name));
            photos.push_back(init.GetUtfStringOr(ServerConstants::PLAYER_PHOTO_ID,
                                                 account ? account->photoId : "avatar_red"));
            genders.push_back(init.GetUtfStringOr(ServerConstants::PLAYER_GENDER,
                                                  account ? account->gender : "N"));
            versions.push_back(init.GetIntOr(ServerConstants::VERSION, 0));
            if (account) {
                ig.PutIntArray(std::string(ServerConstants::GAME_RECORDS) + m->name,
                               {account->wins, account->draws, account->losses});
                ig.PutLong(std::string(ServerConstants::COINS) + m->name, account->coins);
            }
        }
        ig.PutUtfStringArray(ServerConstants::PLAYER_ID, ids);
        ig.PutUtfStringArray(ServerConstants::PLAYER_NICKNAME, nicknames);
        ig.PutUtfStringArray(ServerConstants::PLAYER_PHOTO_ID, photos);
        ig.PutUtfStringArray(ServerConstants::PLAYER_GENDER, genders);
        ig.PutIntArray(ServerConstants::VERSION, versions);
        started_ = true;
        room.SetGameStarted(true);
        room.SendToAll(ServerConstants::INIT_GAME, ig);
    }

    std::map<int32_t, PlayerInfo> announced_;
    bool started_ = false;
};

class HanvelKordoZone final : public ZoneExtension {
public:
    bool OnRequest(Services& services, const UserPtr& sender, std::string_view cmd,
                   const wire::Object&) override {
        if (cmd == ServerConstants::GET_MY_RECORD) {
            SendExtensionResponse(sender, cmd, MyRecordReply(services, *sender), -1);
            return true;
        }
        if (cmd == ServerConstants::COUNT_Z) {
            SendExtensionResponse(sender, cmd, CountReply(services), -1);
            return true;
        }
        return false;
    }
};

}  // namespace

std::unique_ptr<RoomExtension> MakeHanvelKordoRoom() {
    return std::make_unique<HanvelKordoRoom>();
}
std::unique_ptr<ZoneExtension> MakeHanvelKordoZone() {
    return std::make_unique<HanvelKordoZone>();
}

void RegisterHanvelKordo(ExtensionRegistry& registry) {
    registry.Register(std::string(wire::kRoomExtensionId), MakeHanvelKordoRoom);
}

}  // namespace server
