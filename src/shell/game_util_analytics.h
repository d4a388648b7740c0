#pragma once
// GameUtil's analytics part: events and remote configuration values. Until the service is
// ready (hasInitedAnalytics) every event is dropped and every value is its default.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace shell {

// One analytics parameter value.
using EventValue = std::variant<int, float, std::string>;
using EventParams = std::vector<std::pair<std::string, EventValue>>;

class Analytics {
public:
    bool hasInitedAnalytics = false;
    // The service's sink and remote values; used only once hasInitedAnalytics is set.
    std::function<void(const std::string& name, const EventParams& params)> analyticsSink;
    std::function<std::optional<std::string>(const std::string& key)> remoteConfig;

    // A remote value that is not a whole decimal number gives the default.
    int GetRemoteConfigValue(const std::string& key, int defaultValue) const;
    std::string GetRemoteConfigValue(const std::string& key, const std::string& defaultValue) const;
    void TrackEvent(const std::string& name, const EventParams& params = {}) const;
    void TrackEvent(const std::string& name, const std::string& param, EventValue value) const {
        TrackEvent(name, EventParams{{param, std::move(value)}});
    }
};

}  // namespace shell
