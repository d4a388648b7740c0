/*
 * Turns a JSON settings file and address text into checked connection settings.
 * LoadConnectionSettings fills a working copy key by key, passes the server text to
 * ParseServerAddress, and hands the copy to the caller only when every check has passed. Failures
 * come back as an empty or false result, with the reason in the error text.
 */
#include "online/connection_settings.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/json_file.h"

namespace online {

ConnectionSettings& ConnectionSettings::Current() {
    static ConnectionSettings settings;
    return settings;
}

// Splits the text into a host and a rest that is either empty or starts with the colon, so both
// forms share one port check. "[::1]:9933" gives "::1" and ":9933"; "localhost" gives an empty
// rest and keeps the default port.
std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<ServerAddress> {
        if (error) *error = "server address \"" + std::string(text) + "\": " + std::move(why);
        return std::nullopt;
    };
    ServerAddress out;
    std::string_view rest;
    if (!text.empty() && text.front() == '[') {
        std::size_t close = text.find(']');
        if (close == std::string_view::npos) return fail("no closing ]");
        out.host = std::string(text.substr(1, close - 1));
        rest = text.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') return fail("text after ]");
    } else {
        std::size_t colon = text.find(':');
        // A second colon without brackets is refused, because the end of the host could not be
        // told from the start of the port.
        if (colon != std::string_view::npos && text.find(':', colon + 1) != std::string_view::npos)
            return fail("an IPv6 address goes in brackets, [::1]:9933");
        out.host = std::string(text.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : text.substr(colon);
    }
    if (out.host.empty()) return fail("no host");
    for (char c : out.host)
        if (c == ' ' || c == '\t' || c == '/' || c == '@') return fail("not a host name");
    out.port = ConnectionSettings::kDefaultPort;
    if (!rest.empty()) {
        std::string_view digits = rest.substr(1);
        unsigned value = 0;
        auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // Parsing stops at the first character that is not a digit, so the end pointer catches
        // "99a". The value is wider than a port, so 70000 fails the range check instead of
        // wrapping to 4464.
        if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() ||
            value < 1 || value > 65535)
            return fail("the port must be a number from 1 to 65535");
        out.port = static_cast<std::uint16_t>(value);
    }
    return out;
}

bool LoadConnectionSettings(const std::filesystem::path& file, ConnectionSettings& settings,
                            std::string* error) {
    std::optional<nlohmann::json> read = platform::ReadJsonObjectFile(file, error);
    if (!read) return false;
    const nlohmann::json& j = *read;
    auto fail = [&](const std::string& why) { return platform::RefuseJsonFile(file, why, error); };

    ConnectionSettings s = settings;  // all or nothing
    // A missing key counts as success and leaves the copied value alone; only a wrong type fails.
    auto text = [&](const char* key, std::string& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_string()) return fail(std::string("\"") + key + "\" must be a text");
        out = j[key].get<std::string>();
        return true;
    };
    auto flag = [&](const char* key, bool& out) {
        if (!j.contains(key)) return true;
        if (!j[key].is_boolean()) return fail(std::string("\"") + key + "\" must be true or false");
        out = j[key].get<bool>();
        return true;
    };
    std::string server;
    if (!text("server", server) || !flag("tls", s.useTls) || !text("caFile", s.caFile) ||
        !flag("insecure", s.insecure) || !text("loginPasswordField", s.loginPasswordField) ||
        !text("placeholderPassword", s.placeholderPassword))
        return false;
    // An absent or empty server text keeps the host and port already set.
    if (!server.empty()) {
        std::string why;
        auto address = ParseServerAddress(server, &why);
        if (!address) return fail(why);
        s.host = address->host;
        s.port = address->port;
    }
    if (j.contains("connectionTimeout")) {
        const auto& t = j["connectionTimeout"];
        // The type is tested first because get<double> throws on a value of another type.
        if (!t.is_number() || t.get<double>() <= 0 || t.get<double>() > 600)
            return fail("\"connectionTimeout\" must be a number of seconds from 0 to 600");
        s.connectionTimeout = t.get<float>();
    }
    if (j.contains("resumeSeconds")) {
        const auto& r = j["resumeSeconds"];
        if (!r.is_number() || r.get<double>() < 0 || r.get<double>() > 300)
            return fail("\"resumeSeconds\" must be a number of seconds from 0 to 300");
        s.resumeSeconds = r.get<double>();
    }
    // This checks the merged value, so a short password already in the caller's settings also
    // fails when the file lacks the key.
    if (!s.placeholderPassword.empty() && s.placeholderPassword.size() < 10)
        return fail("\"placeholderPassword\" must have at least 10 characters");
    settings = std::move(s);
    return true;
}

}  // namespace online
