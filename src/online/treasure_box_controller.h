#pragma once
// TreasureBoxController: the treasure box of the main menu. It fills up treasureBoxPeriod
// after the last take; a full box left past treasureBoxExpireTime expires and must be
// restarted. Tapping a full box asks the server for its coins ("tb.tt"), an expired one
// for a restart ("tb.tr"); the server decides both, and the box only shows its answer.

#include <cstdint>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/node.h"
#include "platform/sprite.h"
#include "shell/local_time.h"
#include "wire/object.h"

namespace shell {
class DialogMessage2;
class DialogTreasureBox;
class GUIMainMenu;
}  // namespace shell

namespace online {

class ConnectionController;

class TreasureBoxController : public platform::Node {
public:
    enum class BoxStatus { CountingDown = 0, ReadyToTakeCoins = 1, Expired = 2 };

    explicit TreasureBoxController(std::string name = "TreasureBoxController");

    int treasureBoxPeriod = 14400;       // s from the last take until the box is full
    int treasureBoxExpireTime = 100800;  // s from the last take after which a full box expires
    shell::LocalDateTime treasureBoxLastGetTime = shell::LocalDateTime::Earliest();
    std::int64_t treasureBoxTimeLeftTotalSeconds = 0;  // remaining seconds shown
    bool isWaitingServerResponse = false;
    BoxStatus boxStatus = BoxStatus::CountingDown;

    platform::Label* lblTimer = nullptr;
    platform::Sprite* imgBox = nullptr;
    platform::Button* btnBox = nullptr;     // the box itself
    platform::Button* btnAction = nullptr;  // "btn_box_open" / "btn_box_wait"
    platform::Label* lblMessage = nullptr;
    platform::Sprite* imgGlow = nullptr;
    platform::Button* btnHelp = nullptr;

    ConnectionController* connection = nullptr;
    shell::DialogTreasureBox* dialogTreasureBox = nullptr;
    shell::DialogMessage2* dialogMessage = nullptr;
    shell::GUIMainMenu* guiMainMenu = nullptr;

    // "tbt" of a login reply ("" when none): "yyyy-MM-dd H:mm:ss", local time.
    void RefresTreasureBoxLastGetCoinsTime(const std::string& timeStr);
    void TreasureBoxClicked();
    void OnTreasureBoxTakeCoinsResponse(const wire::Object& reply);
    void OnTreasureBoxResetCountDownResponse(const wire::Object& reply);
    void StartCountDown();

    // "H:mm:ss" of whole seconds.
    static std::string FormatTimeLeft(std::int64_t seconds);

    void OnEnable() override;
    void Update(float dt) override;

private:
    void ShowCountingLook();
    void ShowFailure();
};

const char* BoxStatusName(TreasureBoxController::BoxStatus status);

}  // namespace online
