#pragma once
// MessageBoard: the panel that slides in over the board with a question or a notice of the
// online match, one of three kinds:
//
//   kind           text              buttons         closes itself   yes            no / itself
//   DrawRequest    "draw_request"    btnYes, btnNo   after 10 s      accept draw    refuse draw
//   DrawRejected   "draw_rejected"   btnYes ("yes")  after 5 s       -              draw again
//   ResignConfirm  "resign_confirm"  btnYes, btnNo   after 5 s       resign now     resign again
//
// A press plays the click sound; 0.1 s later the board slides out and the button's action
// runs. An answer by hand cancels the self-closing, so a question is answered once. The
// banner comes back when the board is out, unless yes ended the match.

#include <functional>
#include <string>

#include "economy/message_base.h"
#include "platform/button.h"
#include "platform/label.h"
#include "platform/scheduler.h"

namespace online {

enum class BoardMessageType : int { DrawRequest = 0, DrawRejected = 1, ResignConfirm = 2 };
const char* BoardMessageTypeName(BoardMessageType type);  // "DrawRequest", ...

class MessageBoard : public economy::MessageBase {
public:
    static constexpr double kDrawRequestTime = 10;
    static constexpr double kNoticeTime = 5;

    explicit MessageBoard(std::string name = "MessageBoard");

    platform::Label* lblMessage = nullptr;
    platform::Button* btnYes = nullptr;
    platform::Button* btnNo = nullptr;

    // What each kind's answers do (the online match controller sets them).
    std::function<void(bool accept)> onDrawAnswer;
    std::function<void()> onDrawRejectedClosed;
    std::function<void(bool resign)> onResignAnswer;

    BoardMessageType messageType = BoardMessageType::DrawRequest;
    std::string text;  // the shown text, before it is wrapped to the board
    bool IsShowing() const { return ActiveSelf() && !isClosing; }

    void ShowMessage(BoardMessageType type);
    void BtnYesClicked();
    void BtnNoClicked();
    // Slides out without an answer (the question no longer stands).
    void Withdraw();

private:
    void Answer(bool yes);
    void Close(bool yes);
    void RefreshTexts();

    platform::TaskHandle selfClose;
    bool isClosing = false;
};

}  // namespace online
