#include "profile/api_util.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "platform/localization.h"
#include "platform/node.h"
#include "shell/dialog_new_version_found.h"
#include "shell/game_util.h"
#include "shell/pan_news.h"
#include "shell/photo_view.h"
#include "shell/prefs_util.h"

namespace profile {

std::string WebSettings::BaseUrl(const std::string& host, int port, bool https) {
    bool ipv6 = host.find(':') != std::string::npos;
    return std::string(https ? "https://" : "http://") + (ipv6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port) + "/hanvel/";
}

APIUtil& APIUtil::GetInstance() {
    static APIUtil instance;
    return instance;
}

void APIUtil::Bind(platform::Application* application, const WebSettings& webSettings) {
    photos.Bind(nullptr, nullptr, {}, {});
    shell::SetPhotoLoader({});
    http.reset();  // joins the worker; its undelivered answers die with the queue's owner
    app = application;
    settings = webSettings;
    if (!app) return;
    http = std::make_unique<HttpClient>(app->Posts(), settings.timeouts);
    http->caFile = settings.caFile;
    photos.Bind(app, http.get(), settings.dataDir, settings.apiServerUrl);
    shell::SetPhotoLoader([this](platform::Sprite& image, const std::string& photoId) {
        photos.Load(image, photoId);
    });
}

std::string APIUtil::VersionQuery(const std::string& languageCode) const {
    return "dev=A&ver=" + std::to_string(currentVersionCode) + "&lan=" + languageCode;
}

std::string APIUtil::NewsLanguageCode() {
    const std::string& language = platform::Localization::Shared().CurrentLanguage();
    if (language == platform::kLanguageSimplifiedChinese) return "sc";
    if (language == platform::kLanguageVietnamese) return "vi";
    if (language == platform::kLanguageEnglish) return "en";
    return "tc";
}

void APIUtil::CheckUpdate(platform::Node* dialog) {
    if (!http) return;
    std::string url = settings.versionCheckUrl + "get_info.php?" + VersionQuery(NewsLanguageCode());
    platform::NodeRef dialogRef(dialog);
    http->Get(url, life.Token(),
              [this, dialogRef](const HttpResponse& r) { OnVersionAnswer(r, dialogRef.Get()); });
}

void APIUtil::OnVersionAnswer(const HttpResponse& response, platform::Node* dialog) {
    if (!response.transportOk) {
        spdlog::info("www error: {}", response.error);
        return;
    }
    if (!response.Ok()) {
        spdlog::info("www error: version check answered status {}", response.status);
        return;
    }
    if (response.body.empty()) return;
    nlohmann::json answer = nlohmann::json::parse(response.body, nullptr, false);
    if (!answer.is_object()) {
        spdlog::info("www error: the version answer is not a JSON object");
        return;
    }
    shell::NewsInfo& news = shell::NewsInfo::Get();
    news.newsId = GetStringValueFromDictionary(answer, "nid");
    news.newsTitle = GetStringValueFromDictionary(answer, "ntitle");
    news.newsContent = GetStringValueFromDictionary(answer, "ntext");
    news.newsAutoShow = answer.value("nauto", false);
    if (answer.value("new", false))
        if (auto* newVersion = dynamic_cast<shell::DialogNewVersionFound*>(dialog))
            newVersion->Display(GetStringValueFromDictionary(answer, "link"),
                                answer.value("fu", false));
    if (HasNews() && news.newsAutoShow) ShowNewsDialog();
}

bool APIUtil::HasNews() const {
    return shell::NewsInfo::Get().HasNews();
}

void APIUtil::ShowNewsDialog() {
    shell::NewsInfo& news = shell::NewsInfo::Get();
    news.newsAutoShow = false;
    if (news.newsId == shell::PrefsUtil::GetString(shell::PrefsUtil::LastNewsId, "", false)) return;
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    auto* panel = app ? app->World().FindAs<shell::PanNews>("PanNews") : nullptr;
    if (util.CurrentGamePage() != shell::GamePage::MainMenu || !panel) {
        news.newsAutoShow = true;  // the main menu shows it when it next becomes active
        return;
    }
    panel->ShowNews();  // the panel saves "lni"
}

void APIUtil::UpdateDBDeviceID(const std::string& userId, const std::string& deviceId) {
    if (!http) return;
    HttpFields fields = {{"pid", userId}, {"did", deviceId}};
    // The web API takes account changes only with the login's web token.
    const std::string& token = shell::GameUtil::GetInstance().webToken;
    if (!token.empty()) fields.emplace_back("token", token);
    http->PostForm(settings.apiServerUrl + "update_device_id.php", fields, life.Token(),
                   [](const HttpResponse& r) {
                       if (r.Ok())
                           shell::PrefsUtil::SaveValue(shell::PrefsUtil::HasUpdatedDeviceID, true,
                                                       false);
                   });
}

std::string APIUtil::GetStringValueFromDictionary(const nlohmann::json& dictionary,
                                                  const std::string& key) {
    auto it = dictionary.find(key);
    if (it == dictionary.end() || it->is_null()) return "";
    return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace profile
