/*
 * Holds the single set of hooks, created empty on first use.
 */
#include "shell/script_hooks.h"

namespace shell {

ScriptHooks& ScriptHooks::Get() {
    static ScriptHooks hooks;
    return hooks;
}

}  // namespace shell
