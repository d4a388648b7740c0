#pragma once
// SocialLoginProvider: what account linking asks of a social-login service: a login with
// read permissions, the state of the login and its access token, a profile query, and
// logging out. Completions run on the main thread.

#include <functional>
#include <string>
#include <vector>

namespace profile {

struct SocialLoginResult {
    enum class Status { LoggedIn, Cancelled, Failed };
    Status status = Status::Failed;
    std::string error;  // Failed: why
    std::string raw;    // the service's raw answer ("" when it gave none)
};

class SocialLoginProvider {
public:
    virtual ~SocialLoginProvider() = default;

    virtual void LogIn(const std::vector<std::string>& permissions,
                       std::function<void(const SocialLoginResult&)> done) = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::string AccessTokenUserId() const = 0;
    // The proof of the login that the web API checks when an account is linked.
    virtual std::string AccessToken() const = 0;
    // A graph query of the logged-in profile: an error text, or the answer (JSON).
    virtual void QueryProfile(
        const std::string& path,
        std::function<void(const std::string& error, const std::string& answer)> done) = 0;
    virtual void LogOut() = 0;
};

}  // namespace profile
