#pragma once
// The live game-server client as the shell holds it (GameUtil.serverConnection): the
// client library's NetClient behind the shell's small connection interface.

#include <memory>

#include "platform/net_client.h"
#include "shell/game_util.h"

namespace online {

class NetServerConnection : public shell::ServerConnection {
public:
    explicit NetServerConnection(platform::NetSettings settings) : client(std::move(settings)) {}

    bool IsConnected() const override { return client.IsConnected(); }
    void Disconnect() override { client.Disconnect(); }

    platform::NetClient& Client() { return client; }

    // The client held by GameUtil.serverConnection, or none when it holds none of ours.
    static std::shared_ptr<NetServerConnection> FromGameUtil();

private:
    platform::NetClient client;
};

inline std::shared_ptr<NetServerConnection> NetServerConnection::FromGameUtil() {
    return std::dynamic_pointer_cast<NetServerConnection>(
        shell::GameUtil::GetInstance().serverConnection);
}

}  // namespace online
