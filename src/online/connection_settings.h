#pragma once
// Where the game server is and how the client speaks to it: deployment settings, read
// from the settings file "settings.json" of the data folder and overridden by
// `hanvel --server HOST:PORT`. Every key is optional:
//
//   { "server": "localhost:9933",   the game server, HOST:PORT or [IPv6]:PORT
//     "tls": false,                 TLS with the server certificate verified
//     "caFile": "",                 certificates to trust (PEM); empty: the system's
//     "insecure": false,            allow plain TCP to a host that is not loopback
//     "loginPasswordField": "1",    the one-character password field of the login
//     "placeholderPassword": "",    a shared secret for every installation; empty (the
//                                   default): each installation makes its own
//     "connectionTimeout": 10,      seconds allowed for one connection attempt
//     "resumeSeconds": 5 }          after a broken connection, how long the client tries
//                                   to resume its session before it reports it lost

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace online {

struct ServerAddress {
    std::string host;
    std::uint16_t port = 0;
};

struct ConnectionSettings {
    static constexpr std::string_view kFileName = "settings.json";
    static constexpr std::uint16_t kDefaultPort = 9933;

    std::string host = "localhost";
    std::uint16_t port = kDefaultPort;
    bool useTls = false;
    std::string caFile;
    bool insecure = false;
    std::string loginPasswordField = "1";
    std::string placeholderPassword;
    float connectionTimeout = 10;
    double resumeSeconds = 5;

    // The settings of the run, set once by the app at start-up.
    static ConnectionSettings& Current();
};

// "HOST:PORT", "[IPv6]:PORT" or "HOST" (port 9933). Nothing, with *error, for an empty
// host, a port that is not a number from 1 to 65535, or stray text.
std::optional<ServerAddress> ParseServerAddress(std::string_view text, std::string* error);

// Reads the file into settings (keys it lacks keep their values). A missing file is no
// error; an unreadable or malformed one is, with *error naming the file and the key.
bool LoadConnectionSettings(const std::filesystem::path& file, ConnectionSettings& settings,
                            std::string* error);

}  // namespace online
