/*
 * Checks how AnalyticsService::EventJson turns a name and parameters into a JSON object, or
 * refuses them with a reason. One table holds both outcomes, and a single loop runs it. The
 * sequence number 7 and the time "t" are fixed for each call, so whole objects can be compared for
 * equality.
 */
#include "profile/analytics_service.h"

#include <gtest/gtest.h>

namespace profile {
namespace {

using shell::EventParams;

struct EventCase {
    const char* what;
    std::string name;
    EventParams params;
    std::optional<nlohmann::json> expected;  // nothing: the event cannot be sent
};

TEST(AnalyticsEvent, EventsAreCheckedAndShapedAsTheWebApiTakesThem) {
    // 99 letters plus the two-byte character make 101 bytes, so a cut at exactly 100 would leave
    // half a character. The expected text is therefore the 99 letters alone.
    std::string cutHere(99, 'a');
    std::string longText = cutHere;
    longText.append("\xC3\xA9");  // a two-byte character across the 100-byte limit
    longText.append("tail");
    EventParams eleven;
    for (int i = 0; i < 11; ++i) eleven.emplace_back(std::string(1, static_cast<char>('a' + i)), i);
    auto event = [](const char* name) {
        return nlohmann::json{{"seq", 7}, {"name", name}, {"time", "t"}};
    };
    nlohmann::json withParams = event("free_coins_added");
    // 0.5 is exact both as a float and as a double, so the value passed as 0.5f compares equal.
    withParams["params"] = {{"amount", 30}, {"type", "rewarded_cover"}, {"f", 0.5}};
    nlohmann::json cut = event("connection_lost");
    cut["params"] = {{"reason", cutHere}};

    const EventCase cases[] = {
        {"no parameters", "daily_reward_close", {}, event("daily_reward_close")},
        {"each kind of value",
         "free_coins_added",
         {{"amount", 30}, {"type", std::string("rewarded_cover")}, {"f", 0.5f}},
         withParams},
        {"a long text is cut at whole characters", "connection_lost", {{"reason", longText}}, cut},
        {"a name with a space", "bad name", {}, std::nullopt},
        {"an empty name", "", {}, std::nullopt},
        {"a parameter name with a dot", "x", {{"a.b", 1}}, std::nullopt},
        {"eleven parameters", "x", eleven, std::nullopt},
    };
    for (const EventCase& c : cases) {
        std::string why;
        auto json = AnalyticsService::EventJson(7, c.name, c.params, "t", &why);
        // A refusal must also fill why. There is no object to compare then, so the loop moves on
        // before the dereference below.
        if (!c.expected) {
            EXPECT_FALSE(json) << c.what;
            EXPECT_FALSE(why.empty()) << c.what;
            continue;
        }
        ASSERT_TRUE(json) << c.what << ": " << why;
        EXPECT_EQ(*json, *c.expected) << c.what;
    }
}

}  // namespace
}  // namespace profile
