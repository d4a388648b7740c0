/*
 * Lays the "web" object of the JSON settings over a WebSettings that already holds its defaults,
 * then offers a separate check of the resulting values. ReadWebSettings looks only at JSON types
 * and at whether a number fits its field, using Read for single values and ReadTexts for maps of
 * strings. ValidateWebSettings looks at ranges and lengths, so it has to run after reading. Both
 * stop at the first problem and describe it in error.
 */
#include "server/web_settings.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace server {

namespace {

using nlohmann::json;

// Copies one optional value into out. A missing key counts as success and leaves out alone, which
// is how the defaults survive. The type is chosen at compile time from T, and where is the path
// put before the key in messages, as in "web.threads has the wrong type".
template <class T>
bool Read(const json& j, const char* key, T& out, std::string& error, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    bool typeOk;
    // bool has to be tested first because it is an integral type too; otherwise a flag would be
    // expected as a number.
    if constexpr (std::is_same_v<T, bool>)
        typeOk = it->is_boolean();
    else if constexpr (std::is_integral_v<T>)
        typeOk = it->is_number_integer();
    else
        typeOk = it->is_string();
    if (!typeOk) {
        error = where + key + " has the wrong type";
        return false;
    }
    if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
        // The value is read at 64 bits and compared with the limits of T before it is narrowed.
        // For an int field, 3000000000 is above 2147483647 and gives an error instead of a changed
        // number.
        int64_t v = it->template get<int64_t>();
        if (v < int64_t(std::numeric_limits<T>::min()) ||
            v > int64_t(std::numeric_limits<T>::max())) {
            error = where + key + " is out of range";
            return false;
        }
        out = static_cast<T>(v);
    } else {
        out = it->template get<T>();
    }
    return true;
}

// An object of texts, such as {"tc": "...", "sc": "..."}.
bool ReadTexts(const json& j, const char* key, std::map<std::string, std::string>& out,
               std::string& error, const std::string& where) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_object()) {
        error = where + key + " must be an object of texts";
        return false;
    }
    // Collected in a local map first, so an entry of the wrong type leaves out as it was. On
    // success the new map replaces the old one as a whole: a remoteConfig with one key drops the
    // default keys, and an empty object clears them.
    std::map<std::string, std::string> texts;
    for (auto e = it->begin(); e != it->end(); ++e) {
        if (!e.value().is_string()) {
            error = where + key + "." + e.key() + " must be a text";
            return false;
        }
        texts[e.key()] = e.value().get<std::string>();
    }
    out = std::move(texts);
    return true;
}

}  // namespace

// A missing "web" object is no error and keeps the defaults. Keys that are not looked up here are
// ignored without a message.
bool ReadWebSettings(const json& root, WebSettings& w, std::string& error,
                     const std::string& where) {
    auto it = root.find("web");
    if (it == root.end()) return true;
    std::string at = where + "web.";
    if (!it->is_object()) {
        error = where + "web must be an object";
        return false;
    }
    const json& j = *it;
    // The && chain stops at the first bad value, so error names that one. Fields read before it
    // have already been written to w, so w is partly changed when this returns false.
    bool ok = Read(j, "httpPort", w.httpPort, error, at) &&
              Read(j, "threads", w.threads, error, at) &&
              Read(j, "tokenKey", w.tokenKey, error, at) &&
              Read(j, "tokenSeconds", w.tokenSeconds, error, at) &&
              Read(j, "socialKey", w.socialKey, error, at) &&
              Read(j, "socialTokenSeconds", w.socialTokenSeconds, error, at) &&
              Read(j, "latestVersionCode", w.latestVersionCode, error, at) &&
              Read(j, "minVersionCode", w.minVersionCode, error, at) &&
              Read(j, "storeLink", w.storeLink, error, at) &&
              Read(j, "privacyFile", w.privacyFile, error, at) &&
              Read(j, "rankRefreshSeconds", w.rankRefreshSeconds, error, at) &&
              Read(j, "rankListSize", w.rankListSize, error, at) &&
              Read(j, "minGamesForWinRate", w.minGamesForWinRate, error, at) &&
              Read(j, "maxPhotoBytes", w.maxPhotoBytes, error, at) &&
              Read(j, "maxPhotoSide", w.maxPhotoSide, error, at) &&
              Read(j, "maxPhotoPixels", w.maxPhotoPixels, error, at) &&
              ReadTexts(j, "remoteConfig", w.remoteConfig, error, at);
    if (!ok) return false;
    // "news" is optional as well, and its fields are read one by one, so a key left out keeps what
    // w.news held.
    if (auto n = j.find("news"); n != j.end()) {
        std::string nw = at + "news.";
        if (!n->is_object()) {
            error = at + "news must be an object";
            return false;
        }
        ok = Read(*n, "id", w.news.id, error, nw) &&
             ReadTexts(*n, "title", w.news.title, error, nw) &&
             ReadTexts(*n, "text", w.news.text, error, nw) &&
             Read(*n, "auto", w.news.autoShow, error, nw);
        if (!ok) return false;
    }
    return true;
}

bool ValidateWebSettings(const WebSettings& w, std::string& error) {
    // Always returns false, so a check can set its message and leave in one statement.
    auto fail = [&](std::string why) {
        error = "web." + why;
        return false;
    };
    if (w.httpPort < 0 || w.httpPort > 65535) return fail("httpPort must be 0 to 65535");
    if (w.threads < 1 || w.threads > 256) return fail("threads must be 1 to 256");
    // An empty key is allowed on purpose and skips the length rule; a key that is given needs 32
    // bytes, so 31 are refused.
    if (!w.tokenKey.empty() && w.tokenKey.size() < 32)
        return fail("tokenKey must be empty (a random key) or at least 32 characters");
    if (!w.socialKey.empty() && w.socialKey.size() < 32)
        return fail("socialKey must be empty (a random key) or at least 32 characters");
    if (w.tokenSeconds < 60 || w.socialTokenSeconds < 10)
        return fail("tokenSeconds (60 or more) or socialTokenSeconds (10 or more) too short");
    if (w.rankRefreshSeconds < 1 || w.rankListSize < 1 || w.rankListSize > 1000 ||
        w.minGamesForWinRate < 1)
        return fail(
            "rankRefreshSeconds, rankListSize (1 to 1000) or minGamesForWinRate out of range");
    // The upper limit 64 << 20 is 67108864 bytes. The least pixel count, 40000, is 200 x 200,
    // which matches the least side of 200.
    if (w.maxPhotoBytes < 1024 || w.maxPhotoBytes > (64 << 20) || w.maxPhotoSide < 200 ||
        w.maxPhotoSide > 65535 || w.maxPhotoPixels < 40000)
        return fail("maxPhotoBytes (1 KiB to 64 MiB), maxPhotoSide or maxPhotoPixels out of range");
    if (w.remoteConfig.size() > 256) return fail("remoteConfig holds more than 256 keys");
    // Sizes are in bytes, not characters. An empty value passes, an empty key does not.
    for (const auto& [k, v] : w.remoteConfig)
        if (k.empty() || k.size() > 64 || v.size() > 1024)
            return fail("remoteConfig: keys of 1 to 64 bytes and values of at most 1024");
    return true;
}

}  // namespace server
