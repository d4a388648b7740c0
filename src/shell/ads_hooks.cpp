/*
 * Holds the one shared set of advert hooks and runs a hook or logs that it is absent.
 */
#include "shell/ads_hooks.h"

#include <spdlog/spdlog.h>

namespace shell {

AdsHooks& AdsHooks::Get() {
    static AdsHooks hooks;
    return hooks;
}

void AdsHooks::Call(const std::function<void()>& hook, const char* what) {
    if (hook)
        hook();
    else
        spdlog::debug("adverts: no service for {}, skipped", what);
}

}  // namespace shell
