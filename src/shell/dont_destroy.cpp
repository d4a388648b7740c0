/*
 * Keeps the first node it is given across scene loads and destroys later ones.
 */
#include "shell/dont_destroy.h"

#include "platform/node.h"

namespace shell {

bool DontDestroy::Apply(platform::Node& node) {
    if (created) {
        node.Destroy();
        return false;
    }
    node.dontDestroy = true;
    created = true;
    return true;
}

}  // namespace shell
