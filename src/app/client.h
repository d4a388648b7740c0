#pragma once
// Start-up of the client: options, the data folder, the save store, the localization
// table, the shared services and the first scene. The headless run drives the result with
// a script on a virtual clock; the window run shows it on a real clock, with or without a
// script.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

struct ClientOptions {
    bool headless = false;
    std::optional<std::filesystem::path> dataDir;
    std::optional<std::uint64_t> seed;
    std::string variant = "hidden";  // "standard" or "hidden"
    std::string opponent;            // "human" or "computer"; empty: the choice the player saved
    int level = 4;                   // the computer's level, 1-8
    std::string computerSide = "black";
    std::string script;  // file, or "-" for standard input
    std::optional<std::filesystem::path> assetsDir;
    std::optional<std::string> server;  // HOST:PORT of the game server; overrides the settings file
    bool offline = false;               // no game server: the main menu does not connect
    bool noDailyReminder = false;       // the main menu does not open the daily reward by itself
    std::optional<std::string> web;     // HOST:PORT of the web API; default the server's host, 9980
    int windowWidth = 540;              // the window's size at start; it can be resized
    int windowHeight = 960;
    std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
};

// Where the assets are: the option, else ../assets beside the executable.
std::filesystem::path FindAssetsDir(const ClientOptions& options, const char* argv0);

// The headless run (options.headless) or the window run; returns the process exit code.
int RunClient(const ClientOptions& options, const std::filesystem::path& assetsDir);

}  // namespace app
