#pragma once
// The notes that may come before entering a zone, and the coins-not-enough message:
//   DialogZoneNote        casual zones: results are not recorded ("zone_casual_note")
//   DialogTutorialRatio   ratio zones: how the stake grows, with the ratio of each piece
//                         kind (lblRatios, Soldier to King) from GameUtil.chessTypeRatios
//   DialogCoinsNotEnough  the balance is below the zone's entry coins (how many are
//                         missing), the free-coins dialog and the free match of a cheap zone
// Each has one button, BtnConfirm; the two notes then enter the zone.

#include <array>
#include <functional>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"

namespace shell {

class GUIRooms;

class DialogZoneNote : public DialogBase {
public:
    explicit DialogZoneNote(std::string name = "DialogZoneNote");
    GUIRooms* guiRooms = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Button* btnConfirm = nullptr;
    void BtnConfirmClicked();

protected:
    void OnBackKey() override;
};

class DialogTutorialRatio : public DialogBase {
public:
    explicit DialogTutorialRatio(std::string name = "DialogTutorialRatio");
    GUIRooms* guiRooms = nullptr;
    platform::Label* lblMessage = nullptr;
    std::array<platform::Label*, 7>
        lblRatios{};  // Soldier, Cannon, Horse, Car, Elephant, General, King
    platform::Button* btnConfirm = nullptr;
    void BtnConfirmClicked();
    void Start() override;

protected:
    void OnBackKey() override;
};

// The coins-not-enough dialog. For a zone of 100 entry coins or fewer it also offers a free
// match: a 5-second count ("ads_start_after"), then a rewarded interstitial; watched, the
// server is asked for the entry coins ("afc" "ads") and, once it has answered, the match
// starts. btnFreeCoins opens the free-coins dialog; BtnConfirm closes (and gives up the
// free match).
class DialogCoinsNotEnough : public DialogBase {
public:
    static constexpr int kFreeGameMaxCoins = 100;
    static constexpr float kAdsCountdown = 5;

    explicit DialogCoinsNotEnough(std::string name = "DialogCoinsNotEnough");

    // ---- Scene wiring -----------------------------------------------------------------
    GUIRooms* guiRooms = nullptr;
    platform::NodeRef dialogFreeCoins;
    // Asks the server for free coins ("afc"); set when the scene has a connection.
    std::function<void(const std::string& type, int coins)> addFreeCoins;

    // ---- State and widgets ------------------------------------------------------------
    bool isWatchingAds = false;
    float adsCountdown = 0;  // seconds left before the advert starts
    bool isCountingDown = false;
    platform::Label* lblMessage = nullptr;
    platform::Node* goWatchAds = nullptr;
    platform::Label* lblAdsStartAfter = nullptr;
    platform::Node* goLoading = nullptr;
    platform::Button* btnFreeCoins = nullptr;
    platform::Button* btnConfirm = nullptr;

    // "You need N more coins to enter this zone."
    void SetMissingCoins(long long missing);
    void BtnConfirmClicked();
    void BtnFreeCoinsClicked();
    // The advert was watched: ask the server for the zone's entry coins.
    void PlayFreeGame();
    // The server answered the "afc" "ads" request: start the free match when it paid.
    void PlayFreeGameAfterAddedCoins(bool isSuccess);
    void Update(float dt) override;

protected:
    void OnBackKey() override;
    void OnEntrance() override;
    void OnRemovedByAnother() override;

private:
    void StartAdvert();
    void AdvertEnded(bool watched);
};

}  // namespace shell
