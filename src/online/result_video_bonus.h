#pragma once
// ResultVideoBonus: the rewarded-video bonus of an online result page. After a win in the
// zone "NR1", while fewer than "result_rewarded_max_count" (5) bonuses were taken today
// ("vcr", its day "lrr"), the page shows a video button; a video watched to the end asks
// the server for the bonus ("afc" "rve", asked again after 5 s without an answer) and the
// page credits what the server pays. A video closed early or not loaded gives the button
// back. The node lives in the page's panRewardedVideo.
//
// Button: btnRewardedVideo (its label lblRewardedVideoLeft; imgRewardedVideoLoading while
// a video or the answer is on its way).

#include <cstdint>
#include <functional>
#include <string>
#include <optional>

#include "economy/ads_util.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/scheduler.h"
#include "platform/sprite.h"
#include "wire/object.h"

namespace online {

class DialogEndedOnline;

class ResultVideoBonus : public platform::Node, public economy::RewardedVideoReceiver {
public:
    static constexpr const char* kZone = "NR1";
    static constexpr int kDefaultMaxCount = 5;
    static constexpr int kAskedCoins = 90;  // what the request names; the server decides
    static constexpr double kAskAgainAfter = 5;
    static constexpr float kTotalCoinsShiftedX = -109.16f;

    ResultVideoBonus();

    DialogEndedOnline* page = nullptr;
    // Sends a zone request over the match's connection; false when not connected.
    std::function<bool(const std::string& cmd, const wire::Object& params)> send;
    platform::Button* btnRewardedVideo = nullptr;
    platform::Label* lblRewardedVideoLeft = nullptr;
    platform::Sprite* imgRewardedVideoLoading = nullptr;

    // The page's hook after a win: shows the button when the bonus is open.
    static void Prepare(DialogEndedOnline& page);
    static ResultVideoBonus* Of(DialogEndedOnline& page);  // nullptr when not prepared
    void BtnRewardedVideoClicked();
    // The server's "afc" answer.
    void AfterAddedRewardedVideoCoins(bool isSuccess, int coins, std::optional<std::int64_t> balance);
    void ResetRewardVideoButton();

    // Rewarded video events (type ResultPage).
    void MuteBGMusic() override;
    void AfterWatchedRewardedVideo() override;
    void VideoClosedWithoutReward() override;
    void RewardedVideoFailedToLoad(const std::string& error) override;

private:
    void AskServer();
    platform::TaskHandle askAgain;
    bool asked = false;
};

}  // namespace online
