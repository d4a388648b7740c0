#pragma once
// GameUtil's device part: what the game asks of the phone around it: whether it has a
// network, the language code sent to the server and the web API, opening a link, and the
// support e-mail link.

#include <functional>
#include <string>
#include <string_view>

namespace shell {

class DeviceServices {
public:
    static constexpr std::string_view LANGUAGE_EN_US = "English";
    static constexpr std::string_view LANGUAGE_ZH_HK = "TraditionalChinese";
    static constexpr std::string_view LANGUAGE_ZH_CN = "SimplifiedChinese";
    static constexpr std::string_view LANGUAGE_VIETNAMESE = "vi";

    // Deployment settings.
    std::string supportEmail = "support@hanvel.local";
    std::string appVersion = "0.1.0";
    std::string storePage = "market://details?id=com.hanvel.xiangqi";  // the app's store page
    std::function<void(const std::string& url)> openUrl;  // absent: the link is logged

    // Whether this machine has a network (the Android plug-in's answer; yes without one).
    // It says nothing about the game server: a server that does not answer is a failed
    // connection, not a missing network.
    bool HasInternetConnection() const;
    std::string GetCurrentLanguageCode() const;  // "sc" for simplified Chinese, else "tc"
    bool IsSimpliedChinese() const;
    void OpenURL(const std::string& url) const;  // in the browser or the mail program
    // The "mailto:" link of the support mail for this player.
    std::string BuildSupportEmailLink(const std::string& nickName,
                                      const std::string& savedId) const;
};

}  // namespace shell
