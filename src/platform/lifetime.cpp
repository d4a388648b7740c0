/*
 * Hands out process-wide unique lifetime ids from 1; default tokens keep 0.
 */
#include "platform/lifetime.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> nextLifetimeId{1};
}

Lifetime::Lifetime() : alive(std::make_shared<const char>(0)), id(nextLifetimeId++) {}

}  // namespace platform
