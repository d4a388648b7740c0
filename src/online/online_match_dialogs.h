#pragma once
// The dialogs of an online match:
//   DialogBeFirst          the bidding for the first move: the deciding player sees
//                          BtnWantFirst and BtnDontWantFirst, the other the waiting text;
//                          10 s a decision, then a decline on the player's behalf
//   DialogNetworkDelay     the server did not answer the probe; BtnEndMatch after 10 s
//                          gives the match up
//   DialogConnectionRetry  the connection is down and being retried ("conn_try_rejoin"
//                          with dots); BtnEndMatch after 30 s gives the match up
//   DialogWaitingOpponent  the opponent's time is long over ("conn_wait_opp_2" with
//                          dots); no buttons, it closes when the next turn starts

#include <functional>
#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "shell/dialog_base.h"
#include "shell/loading_dots.h"

namespace online {

class OnlineMatchController;

class DialogBeFirst : public shell::DialogBase {
public:
    static constexpr float kDecisionTime = 10;

    explicit DialogBeFirst(std::string name = "DialogBeFirst");

    OnlineMatchController* controller = nullptr;
    platform::Label* lblMessage = nullptr;
    platform::Label* lblTimer = nullptr;
    platform::Node* panButtons = nullptr;
    platform::Button* btnWantFirst = nullptr;
    platform::Button* btnDontWantFirst = nullptr;

    bool isMyTurn = false;
    bool canClickButton = false;
    bool isCountingDown = false;
    float turnTimeLeft = 0;

    // A new decision: 10 s, buttons usable once, shown to the deciding player only.
    void Refresh();
    void StopCountDown() { isCountingDown = false; }
    void SetMessage(const std::string& text);
    void BtnWantFirstClicked();
    void BtnDontWantFirstClicked();

    void Update(float dt) override;

protected:
    void OnEntrance() override;
};

// A network dialog with an end button that appears after a while and animated dots.
class NetworkIssueDialog : public shell::DialogBase {
public:
    NetworkIssueDialog(std::string name, std::string textKey, double endButtonDelay,
                       bool withEndButton);

    platform::Label* lblMessage = nullptr;
    platform::Button* btnEndMatch = nullptr;  // absent without an end button
    std::function<void()> onEndMatch;         // 0.1 s after the end button
    std::string baseText;
    shell::LoadingDots dots;
    bool animateDots = true;

    void Update(float dt) override;

protected:
    void OnEntrance() override;

private:
    double endButtonDelay;
};

class DialogNetworkDelay : public NetworkIssueDialog {
public:
    static constexpr double kEndButtonDelay = 10;
    DialogNetworkDelay();

protected:
    void OnEntrance() override;
};

class DialogConnectionRetry : public NetworkIssueDialog {
public:
    static constexpr double kEndButtonDelay = 30;
    DialogConnectionRetry();
};

class DialogWaitingOpponent : public NetworkIssueDialog {
public:
    DialogWaitingOpponent();
};

}  // namespace online
