#include "platform/random.h"

namespace platform {

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Reject the top of the generator's range that would favour low values.
    std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t draw;
    do draw = engine();
    while (draw >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) +
                            static_cast<std::int64_t>(draw % span));
}

double Random::Unit() {
    return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

}  // namespace platform
