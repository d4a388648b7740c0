/*
 * Swaps the tree under the world root from one named scene to another. Load only checks the name
 * and stores it in `pending`; ApplyPending later takes it, moves the marked nodes up, destroys the
 * rest and runs the builder on a new root. Find searches the tree this leaves.
 */
#include "platform/scene_manager.h"

#include <spdlog/spdlog.h>

#include <vector>

#include "platform/node.h"

namespace platform {

namespace {

void CollectKept(Node& n, std::vector<Node*>& out) {
    for (auto& c : n.Children()) {
        if (c->IsDestroyed()) continue;
        if (c->dontDestroy)
            out.push_back(c.get());
        else
            CollectKept(*c, out);
    }
}

}  // namespace

void SceneManager::Register(std::string sceneName, Builder builder) {
    builders[std::move(sceneName)] = std::move(builder);
}

bool SceneManager::Has(std::string_view sceneName) const {
    return builders.find(sceneName) != builders.end();
}

bool SceneManager::Load(std::string_view sceneName) {
    if (!Has(sceneName)) {
        spdlog::error("Scene '{}' cannot be loaded: no builder has that name", sceneName);
        return false;
    }
    pending = std::string(sceneName);
    return true;
}

bool SceneManager::LoadNow(std::string_view sceneName) {
    if (!Load(sceneName)) return false;
    ApplyPending();
    return true;
}

void SceneManager::ApplyPending() {
    if (pending.empty()) return;
    std::string next = std::move(pending);
    // Emptied before the builder runs, so a Load made inside the builder stays pending for the
    // next ApplyPending.
    pending.clear();

    std::vector<Node*> kept;
    for (auto& c : world.Children()) {
        if (c->IsDestroyed() || c->dontDestroy) continue;
        CollectKept(*c, kept);
    }
    // Moved only after the walk is over, because reparenting changes the child lists that
    // CollectKept iterates.
    for (Node* k : kept) k->SetParent(&world);
    for (auto& c : world.Children())
        if (!c->dontDestroy) c->Destroy();

    root = world.Add(next);
    active = next;
    builders.find(next)->second(*root);
}

Node* SceneManager::Find(std::string_view nodeName) const {
    for (auto& c : world.Children()) {
        if (c->IsDestroyed() || !c->ActiveSelf()) continue;
        if (c->name == nodeName) return c.get();
        if (Node* n = c->Find(nodeName, false)) return n;
    }
    return nullptr;
}

}  // namespace platform
