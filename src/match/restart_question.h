#pragma once
// The question the match menu asks before leaving: "Restart" / "Do you want Restart?" with
// the buttons "Restart" and "Cancel". A modal over the match page; the back key cancels.

#include <functional>

#include "platform/button.h"
#include "platform/label.h"

namespace match {

class RestartQuestion : public platform::Node {
public:
    static constexpr const char* kTitle = "Restart";
    static constexpr const char* kText = "Do you want Restart?";

    RestartQuestion();

    platform::Label* lblTitle = nullptr;
    platform::Label* lblText = nullptr;
    platform::Button* btnRestart = nullptr;
    platform::Button* btnCancel = nullptr;

    // Builds the question's nodes under `parent`, hidden.
    static RestartQuestion& Create(platform::Node& parent);

    void Ask(std::function<void()> onRestart);
    void Answer(bool restart);
    bool OnBack() override;

private:
    std::function<void()> onRestart;
};

}  // namespace match
