#pragma once
// DialogWatchRewardedVideo: the main menu's offer to watch a rewarded video for coins. It
// shows what the next video is worth and how many are left today; a watched video asks the
// server for the coins ("afc" type "rwf2", sent as "rwf"), and the dialog credits what the
// answer pays.
//
// Buttons: btnWatch (the action, its label lblAction), btnClose (also the back key).

#include <cstdint>
#include <optional>
#include <string>

#include "economy/ads_util.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"

namespace economy {

class AccountRequests;

class DialogWatchRewardedVideo : public shell::DialogBase, public RewardedVideoReceiver {
public:
    explicit DialogWatchRewardedVideo(std::string name = "DialogWatchRewardedVideo");

    AccountRequests* accountRequests = nullptr;
    platform::NodeRef guiMainMenu, coinEffect;

    bool isSubmitting = false;
    platform::Label* lblCoins = nullptr;
    platform::Label* lblRemain = nullptr;
    platform::Label* lblAction = nullptr;
    platform::Sprite* imgLoading = nullptr;
    platform::Button* btnWatch = nullptr;
    platform::Button* btnClose = nullptr;

    void BtnWatchClicked();
    void BtnCloseClicked();
    void AddFreeCoinsToServerResult(int coins, bool isSuccess, std::optional<std::int64_t> balance);

    void WaitToShowRewardedVideo() override;
    void RewardedVideoLoaded() override;
    void RewardedVideoFailedToLoad(const std::string& error) override;
    void MuteBGMusic() override;
    void AddCoinsAfterPlayedVideo() override;
    void VideoClosedWithoutReward() override;

    void Start() override;

protected:
    void OnEntrance() override { Refresh(); }
    void OnBackKey() override;

private:
    void Refresh();  // the action back to "fc_visit", then the coins and the count
    void ResumeMusic();
};

}  // namespace economy
