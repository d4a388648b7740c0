#pragma once
// A room: its fixed settings, and the members, properties and extension that only
// the room's strand touches.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "asio/steady_timer.hpp"
#include "asio/strand.hpp"
#include "server/extension.h"
#include "wire/match_expression.h"
#include "wire/message.h"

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
    // Any thread: the room was full a moment ago. A quick join passes such rooms by
    // without a hop to their strands (AddUser would refuse them anyway).
    bool LooksFull() const {
        return memberCount_.load(std::memory_order_relaxed) >= settings.maxUsers;
    }
    wire::Object Describe() const;

    // RoomContext
    int32_t RoomId() const override { return id; }
    const std::string& Group() const override { return settings.group; }
    bool HasPassword() const override { return !settings.password.empty(); }
    const std::vector<UserPtr>& Members() const override { return members_; }
    void SendTo(const UserPtr& user, std::string_view cmd, const wire::Object& params) override;
    void SendToAll(std::string_view cmd, const wire::Object& params) override;
    void SetGameStarted(bool started) override { gameStarted_ = started; }
    wire::Object& Properties() override { return properties_; }
    Services& Server() override { return services_; }
    void WakeAt(int64_t atMs) override;
    std::function<void(Task)> Poster() override;

private:
    bool IsMember(const UserPtr& user) const;
    void Arm(int64_t atMs);

    asio::strand<asio::any_io_executor> strand_;
    std::unique_ptr<RoomExtension> extension_;
    asio::steady_timer timer_;
    int64_t wakeAtMs_ = 0;   // when the extension wants to wake; 0: never
    int64_t armedAtMs_ = 0;  // what the timer waits for; 0: no wait
    Services& services_;
    std::vector<UserPtr> members_;
    wire::Object properties_;
    bool gameStarted_ = false;
    bool closed_ = false;
    std::atomic<int> memberCount_{0};  // members_.size(), for other threads
};

using RoomPtr = std::shared_ptr<Room>;

}  // namespace server
