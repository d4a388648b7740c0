#pragma once
// APIUtil: the client side of the web API that no page owns: the client's version, the
// two base addresses, the start-up version and news check, the news rule and the device-id
// post. One instance for the run; the pages that own other requests use its HTTP client.
//
// Addresses (deployment settings, WebSettings): every endpoint is apiServerUrl + its path;
// the version check is versionCheckUrl + "get_info.php?dev=A&ver=39&lan=sc". Both end in
// "hanvel/". `hanvel` derives them from the game server's host with the web port 9980
// (`--web HOST:PORT` names another), http or https as the game connection uses TLS.

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/lifetime.h"
#include "profile/http_client.h"

namespace platform {
class Application;
class Node;
}  // namespace platform

namespace profile {

struct WebSettings {
    static constexpr int kDefaultPort = 9980;
    std::string apiServerUrl = "http://localhost:9980/hanvel/";
    std::string versionCheckUrl = "http://localhost:9980/hanvel/";
    HttpTimeouts timeouts;
    std::string caFile;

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
    const WebSettings& Settings() const { return settings; }

    // The version and news check; dialogNewVersionFound may be absent (no dialog shown).
    void CheckUpdate(platform::Node* dialogNewVersionFound);
    bool HasNews() const;
    void ShowNewsDialog();  // the news rule
    void UpdateDBDeviceID(const std::string& userId, const std::string& deviceId);

    // The value as text ("" when absent; numbers and booleans as JSON writes them).
    static std::string GetStringValueFromDictionary(const nlohmann::json& dictionary,
                                                    const std::string& key);
    // The query of the version check for a language ("dev=A&ver=39&lan=sc").
    std::string VersionQuery(const std::string& languageCode) const;

private:
    APIUtil() = default;
    void OnVersionAnswer(const HttpResponse& response, platform::Node* dialog);

    platform::Application* app = nullptr;
    WebSettings settings;
    std::unique_ptr<HttpClient> http;
    platform::Lifetime life;
};

}  // namespace profile
