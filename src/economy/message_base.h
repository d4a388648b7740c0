#pragma once
// The base of the messages that slide in over the board during a match (the draw, resign
// and chasing messages derive from it). While one is shown the bottom banner advert is
// hidden.

#include "platform/node.h"

namespace match {
class GameController;
}

namespace economy {

class MessageBase : public platform::Node {
public:
    static constexpr float kShownY = 315;
    static constexpr float kHiddenY = 100;
    static constexpr double kSlideTime = 0.5;

    explicit MessageBase(std::string name = "MessageBase") : Node(std::move(name)) {}

    match::GameController* gameController = nullptr;
    bool shouldShowBanner = true;

    // Activates the message and slides it up; the banner hides meanwhile.
    virtual void DisplayMessage();
    // Slides an active message down, then shows the banner again (unless a derived message
    // cleared shouldShowBanner because the match is ending) and deactivates it.
    virtual void HideMessage();
};

}  // namespace economy
