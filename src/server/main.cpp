// hanvel-server: the game server, or with "admin" its command line for operators.

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <CLI/CLI.hpp>
#include <iostream>

#include "server/admin.h"
#include "server/config.h"
#include "server/server.h"
#include "server/sqlite_storage.h"

int main(int argc, char** argv) {
    CLI::App app{"hanvel-server: the Hanvel game server"};
    std::string configFile, db, bind, cert, key, logLevel = "info";
    int port = -1, httpPort = -1, threads = 0;
    bool insecure = false;
    app.add_option("--config", configFile, "JSON settings file (every setting has a default)");
    app.add_option("--port", port, "TCP port (default 9933; 0 picks a free one)");
    app.add_option("--http-port", httpPort, "web API port (default 9980; 0 picks a free one)");
    app.add_option("--db", db, "SQLite database file (created on first start)");
    app.add_option("--bind", bind, "address to listen on (default 127.0.0.1)");
    app.add_option("--cert", cert, "TLS certificate chain (PEM); with --key the server speaks TLS");
    app.add_option("--key", key, "TLS private key (PEM)");
    app.add_option("--threads", threads, "event-loop threads");
    app.add_flag("--insecure", insecure, "allow plain TCP on an address that is not loopback");
    app.add_option("--log-level", logLevel, "trace, debug, info, warn, error");

    auto* admin = app.add_subcommand("admin", "act on a running server or its database");
    std::vector<std::string> adminArgs;
    admin->add_option("--db", db, "SQLite database file");
    admin->add_option("--config", configFile, "settings file naming the database");
    admin
        ->add_option(
            "action", adminArgs,
            "ban ID | unban ID | maintenance on|off | moderator-message TEXT | coins ID AMOUNT")
        ->required();
    admin->allow_extras(false);

    CLI11_PARSE(app, argc, argv);

    auto logger = spdlog::stderr_color_mt("hanvel");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::from_str(logLevel));

    server::ServerConfig config;
    std::string error;
    if (!configFile.empty() && !server::LoadConfig(configFile, config, error)) {
        std::cerr << "hanvel-server: " << error << "\n";
        return 2;
    }
    if (!db.empty()) config.db = db;

    auto storage = server::SqliteStorage::Open(config.db, error);
    if (!storage) {
        std::cerr << "hanvel-server: " << error << "\n";
        return 1;
    }

    if (*admin) {
        std::string output;
        int code = server::RunAdmin(*storage, adminArgs, output);
        (code == 0 ? std::cout : std::cerr) << output << "\n";
        return code;
    }

    if (port >= 0) config.port = static_cast<uint16_t>(port);
    if (httpPort >= 0) config.web.httpPort = httpPort;
    if (!bind.empty()) config.bind = bind;
    if (!cert.empty()) config.certFile = cert;
    if (!key.empty()) config.keyFile = key;
    if (threads > 0) config.threads = threads;
    if (insecure) config.insecure = true;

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
