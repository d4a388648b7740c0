#pragma once
// A room: its fixed settings, and the members, properties and extension that only
// the room's strand touches.

#include <memory>
#include <string>
#include <vector>

#include "asio/steady_timer.hpp"
#include "asio/strand.hpp"
#include "server/extension.h"
#include "wire/match_expression.h"

namespace server {

struct RoomSettings {
    std::string name;
    std::string password;  // empty: anyone may join
    std::string group = "default";
    int maxUsers = 2;
    int maxSpectators = 0;
    bool isGame = true;
    bool isPrivate = false;
    int minPlayers = 2;
    bool notifyStart = true;
    std::string extensionId;  // empty: no extension
    std::string extensionClass;
    wire::Object properties;
};

// Codes of RoomJoinError and RoomCreationError.
namespace room_error {
constexpr const char* NotFound = "1";
constexpr const char* WrongPassword = "2";
constexpr const char* Full = "3";
constexpr const char* NoMatch = "4";
constexpr const char* Busy = "5";
constexpr const char* BadRequest = "6";
constexpr const char* NameTaken = "7";
constexpr const char* TooManyRooms = "8";
constexpr const char* UnknownExtension = "9";
}  // namespace room_error

class Room final : public RoomContext, public std::enable_shared_from_this<Room> {
public:
    Room(int32_t id, RoomSettings settings, asio::any_io_executor executor,
         std::unique_ptr<RoomExtension> extension, Services& services);

    const int32_t id;
    const RoomSettings settings;
    asio::strand<asio::any_io_executor>& Strand() { return strand_; }

    // Strand only. AddUser answers an error code, or null when the user is in.
    const char* AddUser(const UserPtr& user);
    // True when the room became empty and is now closed.
    bool RemoveUser(const UserPtr& user, bool tellUser);
    bool Matches(const wire::MatchExpression& expression) const;
    void HandleRequest(const UserPtr& user, std::string_view cmd, const wire::Object& params);
    bool Closed() const { return closed_; }
    wire::Object Describe() const;

    // RoomContext
    int32_t RoomId() const override { return id; }
    const std::string& Group() const override { return settings.group; }
    const std::vector<UserPtr>& Members() const override { return members_; }
    void SendTo(const UserPtr& user, std::string_view cmd, const wire::Object& params) override;
    void SendToAll(std::string_view cmd, const wire::Object& params) override;
    void SetGameStarted(bool started) override { gameStarted_ = started; }
    wire::Object& Properties() override { return properties_; }
    Services& Server() override { return services_; }
    void WakeAt(int64_t atMs) override;

private:
    bool IsMember(const UserPtr& user) const;

    asio::strand<asio::any_io_executor> strand_;
    std::unique_ptr<RoomExtension> extension_;
    asio::steady_timer timer_;
    int64_t wakeAtMs_ = 0;
    Services& services_;
    std::vector<UserPtr> members_;
    wire::Object properties_;
    bool gameStarted_ = false;
    bool closed_ = false;
};

using RoomPtr = std::shared_ptr<Room>;

}  // namespace server
