/*
 * Measures seconds on the steady clock since the RealClock was built, so changing the system date
 * does not move it.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

namespace {
double SteadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

RealClock::RealClock() : origin(SteadySeconds()) {}

double RealClock::Now() const {
    return SteadySeconds() - origin;
}

}  // namespace platform
