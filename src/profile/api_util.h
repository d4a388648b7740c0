#pragma once
// APIUtil: the client side of the web API that no page owns: the client's version, the
// two base addresses, the start-up version and news check, the news rule and the device-id
// post. One instance for the run; the pages that own other requests use its HTTP client.
//
// Addresses (deployment settings, WebSettings): every endpoint is apiServerUrl + its path;
// the version check is versionCheckUrl + "get_info.php?dev=A&ver=39&lan=sc". Both end in
// "hanvel/". `hanvel` derives them from the game server's host with the web port 9980
// (`--web HOST:PORT` names another), http or https as the game connection uses TLS.

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/image.h"
#include "platform/input.h"
#include "platform/lifetime.h"
#include "profile/http_client.h"
#include "profile/photo_cache.h"

namespace platform {
class Application;
class Node;
class Sprite;
}  // namespace platform

namespace profile {

struct WebSettings {
    static constexpr int kDefaultPort = 9980;
    std::string apiServerUrl = "http://localhost:9980/hanvel/";
    std::string versionCheckUrl = "http://localhost:9980/hanvel/";
    HttpTimeouts timeouts;
    std::string caFile;
    std::filesystem::path dataDir;  // the photo cache's home ("photo/" under it)

    // "http(s)://HOST:PORT/hanvel/" ([HOST] for an IPv6 address).
    static std::string BaseUrl(const std::string& host, int port, bool https);
};

class APIUtil {
public:
    static APIUtil& GetInstance();

    int currentVersionCode = 39;
    std::string currentVersionString = "1.6.9";

    // Starts the HTTP worker over the application's post queue; nullptr stops it (at the
    // end of the run, before the application goes).
    void Bind(platform::Application* app, const WebSettings& settings);
    HttpClient* Http() { return http.get(); }
    PhotoCache& Photos() { return photos; }
    const WebSettings& Settings() const { return settings; }

    // The version and news check; dialogNewVersionFound may be absent (no dialog shown).
    void CheckUpdate(platform::Node* dialogNewVersionFound);
    bool HasNews() const;
    void ShowNewsDialog();  // the news rule
    void UpdateDBDeviceID(const std::string& userId, const std::string& deviceId);

    // ---- Photos (photo_upload.cpp) -----------------------------------------------------
    // A picture the player chose: read within the chosen-picture limits, scaled to
    // 200 x 200 (bilinear), shown in the image at once and uploaded. False, logged, when
    // the file does not read as a picture (nothing is shown or sent then).
    bool LoadPhotoFromFileWithRealPath(platform::Sprite* image, const std::string& path);
    // The upload: a photo number from "get_photo.php", the picture cached under
    // myId + "_" + number, then "save_photo.php"; the player's photo id changes only once
    // the server has taken it. done(true) then, done(false) on any failure.
    void SaveAndUploadPhotoNow(platform::ImageRef picture, platform::Sprite* image,
                               std::function<void(bool)> done = {});

    // The value as text ("" when absent; numbers and booleans as JSON writes them).
    static std::string GetStringValueFromDictionary(const nlohmann::json& dictionary,
                                                    const std::string& key);
    // The query of the version check for a language ("dev=A&ver=39&lan=sc").
    std::string VersionQuery(const std::string& languageCode) const;
    // The language the news is asked in: the player's own ("tc", "sc", "vi", "en"); the web
    // API answers in traditional Chinese where it has no text in that language.
    static std::string NewsLanguageCode();

private:
    APIUtil() = default;
    void OnVersionAnswer(const HttpResponse& response, platform::Node* dialog);

    void SavePhoto(platform::ImageRef picture, platform::NodeRef image, const std::string& number,
                   std::function<void(bool)> done);

    platform::Application* app = nullptr;
    WebSettings settings;
    std::unique_ptr<HttpClient> http;
    PhotoCache photos;
    platform::Lifetime life;
};

}  // namespace profile
