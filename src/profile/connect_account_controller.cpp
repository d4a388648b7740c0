#include "profile/connect_account_controller.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "platform/application.h"
#include "profile/api_util.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/prefs_util.h"

namespace profile {

using shell::GameUtil;
using shell::PrefsUtil;

namespace {

std::string Cut(const std::string& text, size_t bytes) {
    if (text.size() <= bytes) return text;
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string TextOf(const nlohmann::json& j, const char* key) {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ConnectAccountController::ConnectAccountController(std::string name) : Node(std::move(name)) {}

void ConnectAccountController::LoginWithFacebook(shell::GUIMainMenu* menu) {
    guiMainMenu = menu;
    if (!provider) return Result(0);
    provider->LogIn({"public_profile", "email"},
                    [this, life = Life().Token()](const SocialLoginResult& result) {
                        if (life.Alive()) OnLoginResult(result);
                    });
}

void ConnectAccountController::OnLoginResult(const SocialLoginResult& result) {
    GameUtil& util = GameUtil::GetInstance();
    switch (result.status) {
        case SocialLoginResult::Status::LoggedIn:
            util.TrackEvent("fb_login_success", "fb_id", provider->AccessTokenUserId());
            return QueryProfile();
        case SocialLoginResult::Status::Failed:
            spdlog::info("Login error: {}", result.error);
            util.TrackEvent("fb_login_failed", "reason",
                            result.error.empty() ? std::string("Empty Response") : result.error);
            return Result(0);
        case SocialLoginResult::Status::Cancelled:
            spdlog::info("Cancelled Response: {}", result.raw);
            util.TrackEvent("fb_login_cancelled");
            return Result(-1);
    }
}

void ConnectAccountController::QueryProfile() {
    provider->QueryProfile(
        "/me?fields=name,first_name,last_name,email",
        [this, life = Life().Token()](const std::string& error, const std::string& answer) {
            if (life.Alive()) OnProfile(error, answer);
        });
}

void ConnectAccountController::OnProfile(const std::string& error, const std::string& answer) {
    if (!error.empty()) {
        spdlog::info("social profile: {}", error);
        if (platform::Application* app = App())
            app->Tasks().After(Life(), kProfileRetrySeconds, [this] { QueryProfile(); });
        return;
    }
    if (answer.empty() || !ActiveInHierarchy()) return;
    if (!nlohmann::json::accept(answer)) return Result(0);
    SendLinkRequest(provider->AccessTokenUserId(), answer);
}

void ConnectAccountController::SendLinkRequest(const std::string& socialId,
                                               const std::string& answer) {
    APIUtil& api = APIUtil::GetInstance();
    GameUtil& util = GameUtil::GetInstance();
    if (!api.Http()) return Result(0);
    nlohmann::json profile = nlohmann::json::parse(answer);
    HttpFields fields = {{"opid", util.GetOriginalPID()},
                         {"token", util.webToken},
                         {"sid", socialId},
                         {"st", "F"},
                         {"stoken", provider->AccessToken()},
                         {"name", Cut(TextOf(profile, "name"), kMaxName)},
                         {"fname", Cut(TextOf(profile, "first_name"), kMaxProfileText)},
                         {"lname", Cut(TextOf(profile, "last_name"), kMaxProfileText)},
                         {"email", Cut(TextOf(profile, "email"), kMaxProfileText)},
                         {"gender", "N"}};
    api.Http()->PostForm(api.Settings().apiServerUrl + "bind_social_account.php", fields,
                         Life().Token(), [this](const HttpResponse& r) {
                             if (!r.Ok()) {
                                 spdlog::info("link: {}", r.transportOk
                                                              ? "status " + std::to_string(r.status)
                                                              : r.error);
                                 return Result(0);
                             }
                             if (r.body.empty()) return Result(0);
                             OnLinkAnswer(r.body);
                         });
}

void ConnectAccountController::OnLinkAnswer(const std::string& body) {
    nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (!answer.is_object()) return;  // ends the flow, as the documents have it
    GameUtil& util = GameUtil::GetInstance();
    const std::string status = TextOf(answer, "status");
    const std::string pid = TextOf(answer, "pid");
    if (pid.empty()) return Result(0);
    if (status == "N") {
        PrefsUtil::SaveValue(PrefsUtil::OriginalPID, pid, true);
    } else {
        // The social account is the player pid's. Another account than the installation's
        // first needs the secret the server made for this installation and that player.
        if (pid != util.GetOriginalPID()) {
            const std::string secret = TextOf(answer, "pwd");
            if (secret.empty() ||
                !PrefsUtil::SaveValue(PrefsUtil::LinkedAccountSecret, secret, true) ||
                !PrefsUtil::SaveValue(PrefsUtil::LinkedAccountId, pid, true)) {
                spdlog::error("link: the other account's secret could not be kept; not switched");
                return Result(0);
            }
        }
        util.myId = pid;
        PrefsUtil::SaveValue(PrefsUtil::UserId, pid, false);
        PrefsUtil::SaveValue(PrefsUtil::Nickname, TextOf(answer, "name"), false);
        PrefsUtil::SaveValue(PrefsUtil::UserIdValidator, pid, true);
    }
    PrefsUtil::SaveValue(PrefsUtil::Gender, std::string("N"), false);
    if (provider && provider->IsLoggedIn())
        PrefsUtil::SaveValue(PrefsUtil::FacebookID, provider->AccessTokenUserId(), true);
    Result(1);
}

void ConnectAccountController::Result(int code) {
    if (guiMainMenu && (code == 1 || guiMainMenu->ActiveInHierarchy()))
        guiMainMenu->ConnectAccountLoginResult(code, "F");
}

void ConnectAccountController::LogoutSocialAccount(shell::GUIMainMenu* menu) {
    guiMainMenu = menu;
    GameUtil& util = GameUtil::GetInstance();
    if (provider && provider->IsLoggedIn()) provider->LogOut();
    PrefsUtil::SaveValue(PrefsUtil::FacebookID, std::string(), true);
    PrefsUtil::SaveValue(PrefsUtil::AppleID, std::string(), true);
    const std::string first = util.GetOriginalPID();
    if (!util.myId.empty() && !first.empty() && util.myId != first) {
        util.myId = first;
        PrefsUtil::SaveValue(PrefsUtil::UserId, first, false);
        PrefsUtil::SaveValue(PrefsUtil::UserIdValidator, first, true);
        if (reconnect) reconnect();
    }
    util.TrackEvent("social_acc_logout");
}

}  // namespace profile
