#pragma once
// Scenes built by name. A scene is a node under the world root, named as the scene
// ("MainMenu", "Game"), filled by the builder function registered for that name.
//
// Loading a scene destroys everything under the world root except the nodes marked
// `dontDestroy` (a marked node deeper in the tree is first moved up to the world root, so
// it outlives its old parents). The load is carried out at the end of the current frame,
// so the caller and the frame's other callbacks finish in the old scene; LoadNow does it at
// once (start-up, tests).

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

class Node;

class SceneManager {
public:
    using Builder = std::function<void(Node& sceneRoot)>;

    explicit SceneManager(Node& worldRoot) : world(worldRoot) {}

    void Register(std::string sceneName, Builder builder);
    bool Has(std::string_view sceneName) const;

    // Asks for the scene; false (and nothing changes) when no builder has that name.
    bool Load(std::string_view sceneName);
    bool LoadNow(std::string_view sceneName);
    void ApplyPending();  // main loop, end of frame

    const std::string& ActiveScene() const { return active; }
    const std::string& PendingScene() const { return pending; }
    Node* SceneRoot() const { return root; }
    // An active node of that name in the scene or among the kept nodes.
    Node* Find(std::string_view nodeName) const;

private:
    Node& world;
    std::map<std::string, Builder, std::less<>> builders;
    std::string active;
    std::string pending;
    Node* root = nullptr;
};

}  // namespace platform
