#pragma once
// The web API's settings: the "web" object of the server's JSON settings. Every value has
// a default; docs/web-api.md lists them.

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace server {

struct WebNews {
    std::string id;                            // empty: no news
    std::map<std::string, std::string> title;  // by language code "tc", "sc"
    std::map<std::string, std::string> text;
    bool autoShow = false;
};

struct WebSettings {
    int httpPort = 9980;   // 0 picks a free one
    int threads = 32;      // one kept-alive connection holds one while it lasts
    std::string tokenKey;  // empty: a random key for this run
    int64_t tokenSeconds = 7 * 24 * 3600;
    std::string socialKey;  // empty: a random key for this run
    int64_t socialTokenSeconds = 600;
    int latestVersionCode = 39;
    int minVersionCode = 0;
    std::string storeLink;
    WebNews news;
    std::string privacyFile;  // "{lang}" is replaced by the language code
    int rankRefreshSeconds = 300;
    int rankListSize = 50;
    int minGamesForWinRate = 10;
    int64_t maxPhotoBytes = 1 << 20;
    int maxPhotoSide = 4096;
    int64_t maxPhotoPixels = 16 << 20;
    std::map<std::string, std::string> remoteConfig = {
        {"fb_control", "0"},           {"rewarded60coins", "30;10"},
        {"bk_redeem_max_times", "1"},  {"result_rewarded_max_count", "5"},
        {"daily_reward_video", "100"},
    };
};

// Reads the "web" object of the settings over the defaults; false with a reason.
bool ReadWebSettings(const nlohmann::json& root, WebSettings& web, std::string& error,
                     const std::string& where);
// Ranges and lengths of the settings themselves.
bool ValidateWebSettings(const WebSettings& web, std::string& error);

}  // namespace server
