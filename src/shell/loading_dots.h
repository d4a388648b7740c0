#pragma once
// The loading dots of busy texts: the base text, then ".", "..", "...", no dots, and again,
// one step about every timeToChangeDots seconds. Used by LoadingTextAnimator, DialogLoading
// and the lobby's status text.

#include <string>

namespace shell {

struct LoadingDots {
    int dotCount = 0;
    float timeToChangeDots = 0.5f;
    float timeLeftToChangeDots = 0;

    // One frame of dt seconds: true with the new suffix when the text advances.
    bool Tick(float dt, std::string& suffix);
    void Reset() {
        dotCount = 0;
        timeLeftToChangeDots = 0;
    }
};

}  // namespace shell
