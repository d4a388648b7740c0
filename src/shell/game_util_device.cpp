/*
 * Answers questions about the device and builds the support mail link. Each service has a fallback
 * for running without its Android counterpart: the network counts as present, a link is logged
 * instead of opened, and the system details have default names.
 */
#include "shell/game_util_device.h"

#include <spdlog/spdlog.h>
#include <sys/utsname.h>

#include "platform/localization.h"
#include "shell/android_common_plugins.h"

namespace shell {

bool DeviceServices::HasInternetConnection() const {
    auto& plugins = AndroidCommonPlugins::GetInstance();
    if (!plugins.IsBound()) return true;
    return plugins.HaveInternetConnection();
}

std::string DeviceServices::GetCurrentLanguageCode() const {
    return IsSimpliedChinese() ? "sc" : "tc";
}

bool DeviceServices::IsSimpliedChinese() const {
    return platform::Localization::Shared().CurrentLanguage() == LANGUAGE_ZH_CN;
}

void DeviceServices::OpenURL(const std::string& url) const {
    if (openUrl)
        openUrl(url);
    else
        spdlog::info("open link: {}", url);
}

std::string DeviceServices::BuildSupportEmailLink(const std::string& nickName,
                                                  const std::string& savedId) const {
    auto& loc = platform::Localization::Shared();
    // The percent-encoded carriage return and line feed, since the body is part of a link.
    const std::string nl = "%0D%0A";
    std::string subject =
        loc.Text("email_subject") + " (Android " + nickName + " - " + savedId + ")";
    std::string os = "Linux", model = "desktop";
    utsname u{};
    // The defaults above stay in place when uname fails.
    if (uname(&u) == 0) {
        os = std::string(u.sysname) + " " + u.release;
        model = u.machine;
    }
    // Three line breaks come first, leaving the player room to write above the technical details.
    std::string body = nl + nl + nl + "Game Version: " + appVersion + nl + "Device OS: " + os + nl +
                       "Device Model: " + model;
    // The subject goes in as it is; the link opener escapes what the mail program needs.
    return "mailto:" + supportEmail + "?subject=" + subject + "&body=" + body;
}

}  // namespace shell
