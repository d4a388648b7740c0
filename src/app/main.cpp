// hanvel: the game client.
//   hanvel [--headless] --data-dir DIR --seed N [--variant standard|hidden]
//          --script FILE|- [--assets DIR] [--server HOST:PORT | --offline]

#include <CLI/CLI.hpp>
#include <iostream>

#include "app/client.h"

int main(int argc, char** argv) {
    app::ClientOptions options;
    CLI::App cli{"hanvel: Xiangqi with a hidden-piece variant"};
    cli.add_flag("--headless", options.headless, "no window: a virtual clock driven by a script");
    cli.add_option("--data-dir", options.dataDir,
                   "the data folder (default $XDG_DATA_HOME/hanvel)");
    cli.add_option("--seed", options.seed, "fixes every random draw");
    cli.add_option("--variant", options.variant, "standard or hidden (the default)")
        ->check(CLI::IsMember({"standard", "hidden"}));
    cli.add_option("--script", options.script, "the script file, or - for standard input");
    cli.add_option("--assets", options.assetsDir, "the assets folder (default ../assets)");
    cli.add_option("--server", options.server,
                   "the game server, HOST:PORT (default: the settings file, else localhost:9933)");
    cli.add_flag("--offline", options.offline,
                 "no game server: the main menu does not connect (local play only)");
    CLI11_PARSE(cli, argc, argv);

    if (!options.headless) {
        std::cerr << "hanvel: the window is not built yet; run with --headless --script FILE\n";
        return 1;
    }
    if (options.script.empty()) {
        std::cerr << "hanvel: --headless needs --script FILE (or - for standard input)\n";
        return 1;
    }
    return app::RunHeadless(options, app::FindAssetsDir(options, argv[0]));
}
