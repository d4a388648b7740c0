#pragma once
// The desktop's social login. The desktop has no social-login SDK, so this stand-in plays
// the part of one against the web API's own sign-in (docs/web-api.md, "The stand-in
// social provider"): DialogSocialSignIn asks for the social account id and a name, posts
// them to "social/signin.php", and keeps the signed profile and its proof ("stoken") as
// the login. A real provider replaces it behind SocialLoginProvider; the server checks the
// proof either way.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/text_input.h"
#include "profile/social_login.h"
#include "shell/dialog_base.h"

namespace profile {

class DialogSocialSignIn : public shell::DialogBase {
public:
    explicit DialogSocialSignIn(std::string name = "DialogSocialSignIn");

    platform::TextInput* inputSocialId = nullptr;
    platform::TextInput* inputSocialName = nullptr;
    platform::Label* lblError = nullptr;
    bool isSending = false;

    // Shows the form; exactly one of the two is called, once.
    void Open(std::function<void(const SocialLoginResult&)> done);
    void BtnSignInClicked();
    void BtnCancelClicked();
    bool OnBack() override;

private:
    void Finish(const SocialLoginResult& result);
    std::function<void(const SocialLoginResult&)> pending;
};

class StandInSocialLogin : public SocialLoginProvider {
public:
    static StandInSocialLogin& GetInstance();

    platform::NodeRef form;  // the scene's DialogSocialSignIn

    void LogIn(const std::vector<std::string>& permissions,
               std::function<void(const SocialLoginResult&)> done) override;
    bool IsLoggedIn() const override { return !userId.empty(); }
    std::string AccessTokenUserId() const override { return userId; }
    std::string AccessToken() const override { return token; }
    void QueryProfile(const std::string& path,
                      std::function<void(const std::string&, const std::string&)> done) override;
    void LogOut() override;

    // The sign-in's answer: the profile and its proof.
    bool TakeSignIn(const std::string& answer, std::string* why);

private:
    std::string userId, token;
    nlohmann::json profile;
};

}  // namespace profile
