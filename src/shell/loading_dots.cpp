/*
 * Counts frame time down and picks the next suffix from dotCount; each step restarts the full
 * countdown, dropping any overshoot.
 */
#include "shell/loading_dots.h"

namespace shell {

bool LoadingDots::Tick(float dt, std::string& suffix) {
    timeLeftToChangeDots -= dt;
    if (timeLeftToChangeDots >= 0) return false;
    timeLeftToChangeDots = timeToChangeDots;
    if (dotCount > 2) {
        suffix.clear();
        dotCount = 0;
    } else {
        suffix.assign(static_cast<std::size_t>(dotCount + 1), '.');
        ++dotCount;
    }
    return true;
}

}  // namespace shell
