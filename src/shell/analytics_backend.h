#pragma once
// AnalyticsBackend: what the game asks of its analytics and remote-configuration service.
// The application controller starts it (MainController::InitAnalytics); GameUtil's
// TrackEvent and GetRemoteConfigValue reach it once it is ready. Every completion named
// here runs on the main thread.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "shell/game_util_analytics.h"

namespace shell {

enum class DependencyStatus { Available, UnavailableOther };

enum class FetchStatus { Success, Pending, Throttled, Failure };

struct FetchReport {
    FetchStatus status = FetchStatus::Pending;
    std::string throttledUntil;  // "yyyy-MM-dd HH:mm:ss", when Throttled
};

class AnalyticsBackend {
public:
    virtual ~AnalyticsBackend() = default;

    // Checks (and where it can, fixes) what the service needs; the status arrives later.
    virtual void CheckAndFixDependencies(std::function<void(DependencyStatus)> done) = 0;
    virtual void SetCollectionEnabled(bool enabled) = 0;

    // Remote configuration: in-app defaults, a fetch, then activation of what was fetched.
    virtual void SetDefaults(const std::map<std::string, std::string>& defaults,
                             std::function<void()> done) = 0;
    virtual void FetchRemoteConfig(double cacheExpirySeconds,
                                   std::function<void(const FetchReport&)> done) = 0;
    // done gets the fetch time of the values now active ("yyyy-MM-dd HH:mm:ss").
    virtual void ActivateFetched(std::function<void(const std::string& fetchTime)> done) = 0;
    // The active value of a key; nothing when neither fetched nor defaulted.
    virtual std::optional<std::string> RemoteValue(const std::string& key) const = 0;

    virtual void LogEvent(const std::string& name, const EventParams& params) = 0;
};

}  // namespace shell
