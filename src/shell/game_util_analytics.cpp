/*
 * Guards the analytics service: events and remote values pass through only when the ready flag is
 * set and the matching callback exists.
 */
#include "shell/game_util_analytics.h"

#include <charconv>

namespace shell {

int Analytics::GetRemoteConfigValue(const std::string& key, int defaultValue) const {
    if (!hasInitedAnalytics || !remoteConfig) return defaultValue;
    auto text = remoteConfig(key);
    if (!text) return defaultValue;
    int value = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    // The whole text must be consumed and fit an int: "12" gives 12, while "12a", " 12", an empty
    // text or an overflowing number gives the default.
    return ec == std::errc() && ptr == end ? value : defaultValue;
}

std::string Analytics::GetRemoteConfigValue(const std::string& key,
                                            const std::string& defaultValue) const {
    if (!hasInitedAnalytics || !remoteConfig) return defaultValue;
    std::optional<std::string> text = remoteConfig(key);
    // An empty remote text counts as missing.
    return text && !text->empty() ? *text : defaultValue;
}

void Analytics::TrackEvent(const std::string& name, const EventParams& params) const {
    if (!hasInitedAnalytics || !analyticsSink) return;  // dropped until the service is ready
    analyticsSink(name, params);
}

}  // namespace shell
