/*
 * Runs the web API over HTTP or HTTPS: sets the server up, routes requests to the handler members
 * and checks who may act for an account. Start opens the store and a read connection for the
 * rankings, configures the server, registers the routes and binds before a thread begins to
 * listen; Stop winds this down. A request passes the pre-routing check and a size-checking wrapper
 * before its handler runs. TokenFor signs what Authorize later checks, so both must name the same
 * parts.
 */
#include "server/web_api.h"

#include <spdlog/spdlog.h>

#include "server/secret_hash.h"
#include "server/web_fields.h"
#include "server/web_http.h"

namespace server {

using web::Fail;

namespace {

// Form requests are small; only save_photo.php carries a file.
constexpr size_t kFormBytes = 16 * 1024;

}  // namespace

// Keeps a reference to config, which must outlive this object. The signers exist from here on, so
// TokenFor works before Start.
WebApi::WebApi(const ServerConfig& config)
    : config_(config), webTokens_(config.web.tokenKey), socialTokens_(config.web.socialKey) {
    // With a random key, tokens signed before a restart no longer verify after it, and players
    // must log in again.
    if (config.web.tokenKey.empty())
        spdlog::info("web.tokenKey not set: web tokens use a random key of this run");
    if (config.web.socialKey.empty())
        spdlog::info("web.socialKey not set: social sign-in tokens use a random key of this run");
}

// Destroying a thread that is still joinable ends the process, so it is joined first.
WebApi::~WebApi() {
    Stop();
}

// On false, error holds the reason and thread_ was not started, so Stop and the destructor can
// still run.
bool WebApi::Start(std::string& error) {
    store_ = WebStore::Open(config_.db, error);
    if (!store_) return false;
    sqlite3* readDb = OpenReadConnection(config_.db, error);
    if (!readDb) return false;
    rankings_ = std::make_unique<Rankings>(
        readDb, RankRules{config_.web.rankListSize, config_.web.minGamesForWinRate},
        config_.web.rankRefreshSeconds);

    if (config_.UsesTls()) {
        auto tls =
            std::make_unique<httplib::SSLServer>(config_.certFile.c_str(), config_.keyFile.c_str());
        // The SSLServer constructor reports nothing itself; a bad certificate or key shows only
        // here.
        if (!tls->is_valid()) {
            error = "web API: cannot load the TLS certificate or key";
            return false;
        }
        // TLS 1.2 or later, as on the game port.
        SSL_CTX_set_min_proto_version(tls->ssl_context(), TLS1_2_VERSION);
        http_ = std::move(tls);
    } else {
        http_ = std::make_unique<httplib::Server>();
    }
    int threads = config_.web.threads;
    // httplib calls this when it starts to listen, after Start's locals may be gone: threads is
    // captured by value. The server owns and deletes the pool.
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    // A connection holds a worker thread while it is open, so short limits (in seconds) give the
    // threads back.
    http_->set_read_timeout(5, 0);
    http_->set_write_timeout(5, 0);
    http_->set_keep_alive_timeout(2);
    // Headers and body go out in two writes: without this the second waits for an ACK.
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(1000);
    // The extra 16 KiB leaves room for the multipart framing and the other fields around a photo
    // of the largest size.
    http_->set_payload_max_length(size_t(config_.web.maxPhotoBytes) + kFormBytes);
    // Handlers must be in place before the server listens, as httplib does not lock its route
    // tables.
    Routes();

    int port = config_.web.httpPort;
    if (port == 0) {
        // With port 0 the system picks one, and port_ keeps the real number for Port(). A failed
        // bind ends as -1 on both branches.
        port = http_->bind_to_any_port(config_.bind);
        if (port <= 0) port = -1;
    } else if (!http_->bind_to_port(config_.bind, port)) {
        port = -1;
    }
    if (port < 0) {
        error = "web API: cannot listen on " + config_.bind + ":" +
                std::to_string(config_.web.httpPort);
        return false;
    }
    port_ = uint16_t(port);
    rankings_->Start();
    // listen_after_bind blocks until stop(), so it needs a thread of its own.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // httplib's stop() does nothing until its loop runs: wait for it, so that a stop right
    // after the start cannot be lost.
    for (int i = 0; i < 5000 && !http_->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    spdlog::info("web API listening on {}:{} ({}), {} thread(s)", config_.bind, port_,
                 config_.UsesTls() ? "HTTPS" : "plain HTTP", threads);
    return true;
}

// The server stops first and the join waits for its requests to end; only then do the rankings
// stop, which handlers read. The null and joinable checks cover a Start that failed halfway or
// never ran.
void WebApi::Stop() {
    if (http_) http_->stop();
    if (thread_.joinable()) thread_.join();
    if (rankings_) rankings_->Stop();
}

std::string WebApi::TokenFor(const std::string& playerId) const {
    return webTokens_.Sign({"web", playerId}, UnixNow() + config_.web.tokenSeconds);
}

// One account can have several hashes, one for each secret BindSocialAccount handed out, so each
// is tried until one matches. Before Start there is no store and the answer is false.
bool WebApi::LinkedSecretOk(const std::string& playerId, const std::string& secret) {
    if (!store_ || secret.empty()) return false;
    for (const auto& hash : store_->LoginSecretHashes(playerId))
        if (VerifySecret(hash, secret)) return true;
    return false;
}

// The token is checked before the account is looked up, so without a valid token the answer is the
// same whether or not the account exists.
bool WebApi::Authorize(const httplib::Request& req, httplib::Response& res,
                       const std::string& playerId) {
    std::string token;
    if (web::Field(req, "token", token) == web::FieldStatus::Twice) {
        Fail(res, 400, "\"token\" is given twice");
        return false;
    }
    switch (webTokens_.Check(token, {"web", playerId}, UnixNow())) {
        case TokenCheck::Ok:
            break;
        case TokenCheck::Missing:
            Fail(res, 401, "this request needs the account's \"token\" from the login");
            return false;
        case TokenCheck::Malformed:
            Fail(res, 401, "\"token\" is not a web token");
            return false;
        case TokenCheck::Expired:
            Fail(res, 401, "the token has expired: log in again");
            return false;
        case TokenCheck::Forged:
            Fail(res, 403, "the token is not account " + playerId + "'s");
            return false;
    }
    // Read afresh on each request: a ban works at once, even while the player's token is still
    // valid.
    auto account = store_->FindAccount(playerId);
    if (!account) {
        Fail(res, 404, "no account " + playerId);
        return false;
    }
    if (account->banned) {
        Fail(res, 403, "account " + playerId + " is banned");
        return false;
    }
    return true;
}

void WebApi::Routes() {
    httplib::Server& s = *http_;
    // Compressed request bodies could inflate past every limit: refused before reading.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.has_header("Content-Encoding")) {
            Fail(res, 415, "compressed request bodies are not taken");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    s.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        res.set_header("X-Content-Type-Options", "nosniff");
    });
    // httplib's own refusals (no route, body too large) get the same JSON shape.
    s.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request& req, httplib::Response& res) {
            // httplib also calls this for the handlers' own answers of 400 and above. A body means
            // the answer is already written and must stay.
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            std::string why = res.status == 404   ? "no such endpoint: " + req.path
                              : res.status == 413 ? "the request body is too large"
                                                  : "request refused";
            Fail(res, res.status, why);
            res.set_header("X-Content-Type-Options", "nosniff");
            return httplib::Server::HandlerResponse::Handled;
        }));
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res,
                               std::exception_ptr) { Fail(res, 500, "internal error"); });

    using Handler = void (WebApi::*)(const httplib::Request&, httplib::Response&);
    // The group in the photo row's path is what GetPhoto reads as req.matches[1].
    struct Route {
        const char* path;
        bool post;
        Handler handler;
    };
    // One row an endpoint; the other method of a path answers 405.
    static const Route kRoutes[] = {
        {"/hanvel/get_info.php", false, &WebApi::GetInfo},
        {R"(/hanvel/photo/(.*))", false, &WebApi::GetPhoto},
        {"/hanvel/update_device_id.php", true, &WebApi::UpdateDeviceId},
        {"/hanvel/get_rank_list.php", false, &WebApi::GetRankList},
        {"/hanvel/get_my_rank_coin.php", false, &WebApi::GetMyRankCoin},
        {"/hanvel/update_pinfo.php", true, &WebApi::UpdatePinfo},
        {"/hanvel/bind_social_account.php", true, &WebApi::BindSocialAccount},
        {"/hanvel/get_photo.php", true, &WebApi::NextPhotoNumber},
        {"/hanvel/save_photo.php", true, &WebApi::SavePhoto},
        {"/hanvel/privacy_policy.php", false, &WebApi::PrivacyPolicy},
        {"/hanvel/track_events.php", true, &WebApi::TrackEvents},
        {"/hanvel/remote_config.php", false, &WebApi::RemoteConfig},
        {"/hanvel/social/signin.php", false, &WebApi::SocialSignInPage},
        {"/hanvel/social/signin.php", true, &WebApi::SocialSignIn},
    };
    for (const Route& r : kRoutes) {
        Handler h = r.handler;
        // SavePhoto and TrackEvents take larger bodies and check their own limits; other POST
        // handlers get the form limit.
        bool form = r.post && h != &WebApi::SavePhoto && h != &WebApi::TrackEvents;
        // Captures copies, since the server keeps this callable after the loop has ended.
        auto run = [this, h, form](const httplib::Request& req, httplib::Response& res) {
            if (form && req.body.size() > kFormBytes)
                return Fail(res, 413, "a form of more than 16384 bytes");
            (this->*h)(req, res);
        };
        if (r.post)
            s.Post(r.path, run);
        else
            s.Get(r.path, run);
    }
    auto wrongMethod = [](const httplib::Request& req, httplib::Response& res) {
        Fail(res, 405, req.method + " is not the method of " + req.path);
    };
    for (const Route& r : kRoutes) {
        bool both = false;
        // The row itself is left out, or each path would seem to have both methods. Only
        // signin.php has two rows, so it gets no 405 handler.
        for (const Route& o : kRoutes)
            if (&o != &r && std::string(o.path) == r.path) both = true;
        if (both) continue;
        if (r.post)
            s.Get(r.path, wrongMethod);
        else
            s.Post(r.path, wrongMethod);
    }
}

}  // namespace server
