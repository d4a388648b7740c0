// hanvel-server: the game server, or with "admin" its command line for operators.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <optional>

#include "server/admin.h"
#include "server/config.h"
#include "server/server.h"
#include "server/sqlite_storage.h"

// Settings are layered: defaults in the config, then the settings file, then the options given on
// the command line. Returns 2 for bad usage or a settings file that fails to load, 1 when the
// database or the server cannot be opened or started, otherwise 0 or the admin action's own code.
int main(int argc, char** argv) {
    CLI::App app{"hanvel-server: the Hanvel game server"};
    std::string configFile, db, bind, cert, key, logLevel = "info";
    // Optional because 0 is a real port choice here; an option left out must stay distinct from it
    // so that the file's value survives.
    std::optional<int> port, httpPort, threads;
    bool insecure = false;
    app.add_option("--config", configFile, "JSON settings file (every setting has a default)");
    app.add_option("--port", port, "TCP port (default 9933; 0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--http-port", httpPort, "web API port (default 9980; 0 picks a free one)")
        ->check(CLI::Range(0, 65535));
    app.add_option("--db", db, "SQLite database file (created on first start)");
    app.add_option("--bind", bind, "address to listen on (default 127.0.0.1)");
    app.add_option("--cert", cert, "TLS certificate chain (PEM); with --key the server speaks TLS");
    app.add_option("--key", key, "TLS private key (PEM)");
    app.add_option("--threads", threads, "event-loop threads (1 to 256)")->check(CLI::Range(1, 256));
    app.add_flag("--insecure", insecure, "allow plain TCP on an address that is not loopback");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error, critical, off")
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error", "critical", "off"}));

    auto* admin = app.add_subcommand("admin", "act on a running server or its database");
    std::vector<std::string> adminArgs;
    // Bound to the same variable as the main --db, so the path may stand before or after the word
    // admin.
    admin->add_option("--db", db, "SQLite database file");
    admin->add_option("--config", configFile, "settings file naming the database");
    admin
        ->add_option(
            "action", adminArgs,
            "ban ID | unban ID | maintenance on|off | moderator-message TEXT | coins ID AMOUNT | "
            "ledger ID | clock-offset SECONDS")
        ->required();
    admin->allow_extras(false);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help answers 0; every usage error (a missing action, a port out of range,
        // an unknown level) exits 2 with CLI11's message.
        int code = app.exit(e);
        return code == 0 ? 0 : 2;
    }

    // The log goes to stderr, which leaves stdout to the admin output and the port lines that
    // scripts read.
    auto logger = spdlog::stderr_color_mt("hanvel");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::from_str(logLevel));

    server::ServerConfig config;
    std::string error;
    if (!configFile.empty() && !server::LoadConfig(configFile, config, error)) {
        std::cerr << "hanvel-server: " << error << "\n";
        return 2;
    }
    // Must follow LoadConfig, or the file could overwrite the path from the command line; it must
    // also precede the check below, which tests the path finally chosen.
    if (!db.empty()) config.db = db;

    if (*admin && !std::filesystem::is_regular_file(config.db)) {
        // The admin command line acts on an existing database; a typo must not create one.
        std::cerr << "hanvel-server: no database at " << config.db << "\n";
        return 1;
    }
    auto storage = server::SqliteStorage::Open(config.db, error);
    if (!storage) {
        std::cerr << "hanvel-server: " << error << "\n";
        return 1;
    }

    if (*admin) {
        // Runs before any listening option is applied, so an admin call opens the storage but
        // starts no server. The output goes to stderr when the action fails.
        std::string output;
        int code = server::RunAdmin(*storage, adminArgs, output, config.db);
        (code == 0 ? std::cout : std::cerr) << output << "\n";
        return code;
    }

    // The Range check at parsing keeps the value within 0 to 65535, so the narrowing cast loses
    // nothing.
    if (port) config.port = static_cast<uint16_t>(*port);
    if (httpPort) config.web.httpPort = *httpPort;
    if (!bind.empty()) config.bind = bind;
    if (!cert.empty()) config.certFile = cert;
    if (!key.empty()) config.keyFile = key;
    if (threads) config.threads = *threads;
    // The flag can only switch this on; leaving it out keeps what the file says.
    if (insecure) config.insecure = true;

    // Ownership of the storage passes to the server here, so main must not use its own pointer
    // afterwards.
    server::Server srv(config, std::move(storage));
    if (!srv.Start(error)) {
        std::cerr << "hanvel-server: " << error << "\n";
        return 1;
    }
    // Tests and scripts read the ports from these lines when they asked for port 0.
    std::cout << "listening " << srv.Port() << "\nhttp " << srv.HttpPort() << std::endl;
    srv.WaitForSignal();
    return 0;
}
