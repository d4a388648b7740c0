#pragma once

namespace shell {

// A scene object that takes the seconds spent in the background (the match controller,
// the connection controller); MainController hands them over when the app comes back.
class PausedEventReceiver {
public:
    virtual ~PausedEventReceiver() = default;
    virtual void OnPausedEvent(float secondsPaused) = 0;
};

}  // namespace shell
