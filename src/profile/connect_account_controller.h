#pragma once
// ConnectAccountController: linking the game account to a social account, so that the same
// account can be restored on another installation. The server decides which account a
// social account belongs to ("bind_social_account.php"); the client switches its identity
// when told so and logs in again.
//
//   LoginWithFacebook     provider login -> profile query (again 1 s after an error) ->
//                         link request -> result 1 linked, 0 failed, -1 cancelled, handed
//                         to the main menu's ConnectAccountLoginResult
//   LogoutSocialAccount   provider logout, "fid" and "aid" cleared, and back to the first
//                         player id ("opd") with a new login when another was current
//
// A link onto another account P keeps the secret the server gives for P ("lpi", "lpw"),
// next to the installation's own secret, which stays for its first account.

#include <memory>
#include <string>

#include "platform/node.h"
#include "profile/social_login.h"

namespace shell {
class GUIMainMenu;
}

namespace profile {

class ConnectAccountController : public platform::Node {
public:
    static constexpr double kProfileRetrySeconds = 1;
    static constexpr size_t kMaxName = 45, kMaxProfileText = 64;

    explicit ConnectAccountController(std::string name = "ConnectAccountController");

    SocialLoginProvider* provider = nullptr;
    shell::GUIMainMenu* guiMainMenu = nullptr;
    // Asks the connection to reconnect from scratch, so the next login uses the saved id.
    std::function<void()> reconnect;

    void LoginWithFacebook(shell::GUIMainMenu* menu);
    void LogoutSocialAccount(shell::GUIMainMenu* menu);

    // The link request's answer (for tests of the identity rules).
    void OnLinkAnswer(const std::string& answer);

private:
    void OnLoginResult(const SocialLoginResult& result);
    void QueryProfile();
    void OnProfile(const std::string& error, const std::string& answer);
    void SendLinkRequest(const std::string& socialId, const std::string& answer);
    void Result(int code);
};

}  // namespace profile
