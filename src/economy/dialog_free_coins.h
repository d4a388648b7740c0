#pragma once
// DialogFreeCoins: the ways to coins without paying. A rewarded video for coins (the day's
// count and amounts from RewardedVideoUtil), the bankruptcy relief below 300 coins (earned
// by one or more videos), a shortcut to the daily reward and a one-off reward for visiting
// the game's Facebook page. Every credit is asked of the server with "afc"; the dialog
// credits only what the server's answer pays.
//
// Buttons (named as scripts tap them): btnWatchRewardedVideo, btnBankrupt, btnDailyAward,
// btnLikeFacebook, btnClose (also the back key).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "economy/ads_util.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"

namespace economy {

class AccountRequests;

class DialogFreeCoins : public shell::DialogBase, public RewardedVideoReceiver {
public:
    explicit DialogFreeCoins(std::string name = "DialogFreeCoins");

    // ---- Scene wiring ------------------------------------------------------------------
    AccountRequests* accountRequests = nullptr;                 // "afc" (the connection's)
    platform::NodeRef dialogDailyReward;                        // the daily-reward shortcut
    platform::NodeRef guiMainMenu, guiRooms, guiGameSelection;  // coin labels to refresh
    platform::NodeRef coinEffect;                               // CoinEffectController
    // How the daily reward opens when dialogDailyReward is unset (the scene sets it so that
    // closing the daily reward comes back here).
    std::function<void()> showDailyReward;
    std::string facebookPageUrl = "https://www.facebook.com/hanvelgame";  // a setting

    // ---- State -------------------------------------------------------------------------
    bool isSubmitting = false;
    bool needShowRewardedVideoOnBankruptRedeem = true;
    bool isRewardedVideoForBankruptRedeem = false;
    int bankruptBtnClickedCount = 0;

    // ---- Widgets -----------------------------------------------------------------------
    platform::Button* btnWatchRewardedVideo = nullptr;
    platform::Node* goVideoContent = nullptr;
    platform::Sprite* imgVideoLoading = nullptr;
    platform::Label* lblVideoDesc = nullptr;
    platform::Label* lblVideoRemain = nullptr;
    platform::Button* btnBankrupt = nullptr;
    platform::Node* goBankruptContent = nullptr;
    platform::Sprite* imgBankruptLoading = nullptr;
    platform::Sprite* imgBankruptVideo = nullptr;
    platform::Label* lblBankruptDesc = nullptr;
    platform::Label* lblBankruptCount = nullptr;
    platform::Label* lblBankruptRemain = nullptr;
    platform::Button* btnDailyAward = nullptr;
    platform::Button* btnLikeFacebook = nullptr;
    platform::Button* btnClose = nullptr;

    // ---- Buttons -----------------------------------------------------------------------
    void BtnWatchRewardedVideoClicked();
    void BtnBankruptClicked();
    void BtnDailyAwardClicked();
    void BtnLikeFacebookClicked();
    void BtnCloseClicked();

    // The server's answer to "afc": coins paid (balance: the account's balance after it,
    // when the answer carries one).
    void AddFreeCoinsToServerResult(const std::string& freeCoinType, int coins, bool isSuccess,
                                    std::optional<std::int64_t> balance);
    void RefreshButtons(double delay);

    // ---- Rewarded video events ------------------------------------------------------------
    void WaitToShowRewardedVideo() override;
    void RewardedVideoLoaded() override;
    void RewardedVideoFailedToLoad(const std::string& error) override;
    void MuteBGMusic() override;
    void AddCoinsAfterPlayedVideo() override;
    void VideoClosedWithoutReward() override;

protected:
    void OnEntrance() override;
    void OnBackKey() override;

private:
    void AddReliefStep();
    void ShowVideoLoading(bool relief);
    void ShowNormalContent();
    void SendFreeCoins(const std::string& type, int coins);
    void Tell(const std::string& titleKey, const std::string& messageKey);
    void RefreshCoinDisplays();
    bool hasBeenShown = false;
};

}  // namespace economy
