#pragma once
// The game's web API (docs/web-api.md): an HTTP server on its own port and its own worker
// threads, beside the game's event loop, over the same SQLite file. Every path is under
// "/hanvel/".

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "server/config.h"
#include "server/rankings.h"
#include "server/web_store.h"
#include "server/web_token.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace server {

class WebApi {
public:
    explicit WebApi(const ServerConfig& config);
    ~WebApi();

    // Opens the database, binds (port 0 picks a free one) and starts the threads.
    bool Start(std::string& error);
    void Stop();
    uint16_t Port() const { return port_; }

    // The token the login data carries ("wtk") for this player.
    std::string TokenFor(const std::string& playerId) const;
    // A secret that a social link handed out for this account (login checks it).
    bool LinkedSecretOk(const std::string& playerId, const std::string& secret);

    // Requests, one operation a path (web_api_routes.cpp).
    void GetInfo(const httplib::Request& req, httplib::Response& res);
    void GetPhoto(const httplib::Request& req, httplib::Response& res);
    void UpdateDeviceId(const httplib::Request& req, httplib::Response& res);
    void GetRankList(const httplib::Request& req, httplib::Response& res);
    void GetMyRankCoin(const httplib::Request& req, httplib::Response& res);
    void UpdatePinfo(const httplib::Request& req, httplib::Response& res);
    void BindSocialAccount(const httplib::Request& req, httplib::Response& res);
    void NextPhotoNumber(const httplib::Request& req, httplib::Response& res);
    void SavePhoto(const httplib::Request& req, httplib::Response& res);
    void PrivacyPolicy(const httplib::Request& req, httplib::Response& res);
    void TrackEvents(const httplib::Request& req, httplib::Response& res);
    void RemoteConfig(const httplib::Request& req, httplib::Response& res);
    void SocialSignInPage(const httplib::Request& req, httplib::Response& res);
    void SocialSignIn(const httplib::Request& req, httplib::Response& res);

private:
    void Routes();
    // The request proves it is the player's: the player's token, an account that exists
    // and is not banned. Otherwise the error answer is set and false returned.
    bool Authorize(const httplib::Request& req, httplib::Response& res,
                   const std::string& playerId);

    const ServerConfig& config_;
    TokenSigner webTokens_;
    TokenSigner socialTokens_;
    std::unique_ptr<WebStore> store_;
    std::unique_ptr<Rankings> rankings_;
    std::unique_ptr<httplib::Server> http_;
    std::thread thread_;
    uint16_t port_ = 0;
};

}  // namespace server
