#pragma once
// AnalyticsService: the game's analytics and remote-configuration service on the desktop,
// over the web API ("track_events.php", "remote_config.php").
//
// Events are numbered with a "seq" that goes on across runs, under the installation's own
// id ("iid"), and wait in a queue kept on disk (analytics.json in the data folder) until
// the server has taken them: a batch is sent a few seconds after an event, and one whose
// answer never came is sent again later (the server skips what it already has), so none
// is lost while the server is unreachable. The queue is bounded; past the bound the oldest
// events go, and the count of them is kept.
//
// Remote values: the fetched answer becomes active only when activated; the active values
// are kept on disk (remote_config.json), so a run starts with those of the last one.
// Requests go through an HTTP client of their own, so analytics never delays a page's.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/lifetime.h"
#include "profile/http_client.h"
#include "shell/analytics_backend.h"

namespace platform {
class Application;
}

namespace profile {

struct AnalyticsSettings {
    std::string apiServerUrl;       // ".../hanvel/"; empty: the service is unavailable
    std::filesystem::path dataDir;  // where analytics.json and remote_config.json live
    size_t maxQueued = 1000;        // events kept unsent at most
    size_t batchSize = 50;          // events a request at most (the server takes 100)
    double sendDelaySeconds = 5;    // from an event to its batch
    double retrySeconds = 10;       // after a failed batch; doubles up to maxRetrySeconds
    double maxRetrySeconds = 120;
    HttpTimeouts timeouts;
    std::string caFile;
};

class AnalyticsService : public shell::AnalyticsBackend {
public:
    AnalyticsService(platform::Application& app, AnalyticsSettings settings);
    ~AnalyticsService() override;

    void CheckAndFixDependencies(std::function<void(shell::DependencyStatus)> done) override;
    void SetCollectionEnabled(bool enabled) override;
    void SetDefaults(const std::map<std::string, std::string>& defaults,
                     std::function<void()> done) override;
    void FetchRemoteConfig(double cacheExpirySeconds,
                           std::function<void(const shell::FetchReport&)> done) override;
    void ActivateFetched(std::function<void(const std::string& fetchTime)> done) override;
    std::optional<std::string> RemoteValue(const std::string& key) const override;
    void LogEvent(const std::string& name, const shell::EventParams& params) override;

    // Sends the queue's first batch now (when none is on its way).
    void SendNow();

    // For the headless dump and tests.
    size_t Queued() const { return queue.size(); }
    std::uint64_t NextSeq() const { return nextSeq; }
    std::uint64_t Sent() const { return sent; }
    std::uint64_t Dropped() const { return dropped; }
    bool Collecting() const { return collecting; }
    const std::string& InstallationId() const { return iid; }
    const std::map<std::string, std::string>& ActiveValues() const { return active; }

    // The event as the web API takes it, or nothing (with *why) when it cannot be sent:
    // names are 1 to 40 of A-Z a-z 0-9 _, at most 10 parameters, texts cut at 100.
    static std::optional<nlohmann::json> EventJson(std::uint64_t seq, const std::string& name,
                                                   const shell::EventParams& params,
                                                   const std::string& time, std::string* why);

private:
    void LoadState();
    void SaveState();
    void LoadActiveValues();
    void ScheduleSend(double seconds);
    void OnBatchAnswer(const HttpResponse& response, size_t count, bool withAccount);
    void SendBatch(bool withAccount);

    platform::Application& app;
    AnalyticsSettings settings;
    std::unique_ptr<HttpClient> http;
    platform::Lifetime life;

    bool collecting = false;
    std::string iid;
    std::uint64_t nextSeq = 0;
    std::deque<nlohmann::json> queue;  // oldest first
    std::uint64_t sent = 0, dropped = 0;
    bool inFlight = false, sendScheduled = false;
    double retryDelay = 0;

    std::map<std::string, std::string> defaults, active, fetched;
    std::string activeFetchTime, fetchedTime;
    bool fetching = false, haveFetched = false;
};

}  // namespace profile
