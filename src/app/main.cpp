// hanvel: the game client.
//   hanvel [--window-size WxH]                        the window
//   hanvel [--headless] --data-dir DIR --seed N [--variant standard|hidden]
//          [--opponent human|computer --level N --computer-side red|black|both]
//          --script FILE|- [--assets DIR] [--server HOST:PORT | --offline] [--web HOST:PORT]
// Without --headless the window opens; a script then plays in the window in real time.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdio>
#include <iostream>

#include "app/client.h"

int main(int argc, char** argv) {
    // Standard output carries the script's dump lines; the log goes to standard error.
    spdlog::set_default_logger(spdlog::stderr_color_mt("hanvel"));
    app::ClientOptions options;
    CLI::App cli{"hanvel: Xiangqi with a hidden-piece variant"};
    cli.add_flag("--headless", options.headless, "no window: a virtual clock driven by a script");
    cli.add_option("--data-dir", options.dataDir,
                   "the data folder (default $XDG_DATA_HOME/hanvel)");
    cli.add_option("--seed", options.seed, "fixes every random draw (0 to 18446744073709551615)")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                // CLI11 would wrap "-1" and cap what is too large; a seed is taken as written.
                std::uint64_t v = 0;
                auto r = std::from_chars(text.data(), text.data() + text.size(), v);
                if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
                    return "a seed is a whole number from 0 to 18446744073709551615, not " + text;
                return {};
            },
            "SEED"));
    cli.add_option("--variant", options.variant, "standard or hidden (the default)")
        ->check(CLI::IsMember({"standard", "hidden"}));
    cli.add_option("--opponent", options.opponent, "a local match against human or computer")
        ->check(CLI::IsMember({"human", "computer"}));
    cli.add_option("--level", options.level, "the computer's level, 1 (easy) to 8 (strongest)")
        ->check(CLI::Range(1, 8));
    cli.add_option("--computer-side", options.computerSide,
                   "the computer plays red, black (the default) or both")
        ->check(CLI::IsMember({"red", "black", "both"}));
    cli.add_option("--script", options.script, "the script file, or - for standard input");
    cli.add_option("--assets", options.assetsDir, "the assets folder (default ../assets)");
    auto* server = cli.add_option(
        "--server", options.server,
        "the game server, HOST:PORT (default: the settings file, else localhost:9933)");
    cli.add_flag("--offline", options.offline,
                 "no game server: the main menu does not connect (local play only)")
        ->excludes(server);
    cli.add_flag("--no-daily-reminder", options.noDailyReminder,
                 "the main menu does not open the daily reward by itself (scripted runs)");
    cli.add_option("--web", options.web,
                   "the web API, HOST:PORT (default: the game server's host, port 9980)");
    std::string windowSize;
    cli.add_option("--window-size", windowSize, "the window's size at start (default 540x960)");
    CLI11_PARSE(cli, argc, argv);

    if (!windowSize.empty()) {
        int w = 0, h = 0;
        char tail = 0;
        if (std::sscanf(windowSize.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 90 || h < 160 ||
            w > 8192 || h > 8192) {
            std::cerr << "hanvel: --window-size wants WIDTHxHEIGHT, e.g. 540x960 (90x160 to "
                         "8192x8192)\n";
            return 1;
        }
        options.windowWidth = w;
        options.windowHeight = h;
    }
    if (options.headless && options.script.empty()) {
        std::cerr << "hanvel: --headless needs --script FILE (or - for standard input)\n";
        return 1;
    }
    return app::RunClient(options, app::FindAssetsDir(options, argv[0]));
}
