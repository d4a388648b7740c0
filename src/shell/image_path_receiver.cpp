/*
 * Finds a page by name in a node tree and hands it the path of a chosen photo, logging a warning
 * when no page matches.
 */
#include "shell/image_path_receiver.h"

#include <spdlog/spdlog.h>

#include "platform/node.h"

namespace shell {

namespace {

ImagePathReceiver* FindReceiver(platform::Node& node, const std::string& name) {
    for (auto& child : node.Children()) {
        if (child->IsDestroyed()) continue;
        if (child->name == name)
            if (auto* receiver = dynamic_cast<ImagePathReceiver*>(child.get())) return receiver;
        // Depth first: a child is tested before its own subtree, and a destroyed child is passed
        // over together with everything below it. The root itself is not tested.
        if (ImagePathReceiver* found = FindReceiver(*child, name)) return found;
    }
    return nullptr;
}

}  // namespace

bool DeliverImagePath(platform::Node& root, const std::string& receiverName,
                      const std::string& path) {
    ImagePathReceiver* receiver = FindReceiver(root, receiverName);
    if (!receiver) {
        spdlog::warn("plug-in: no page \"{}\" takes the photo \"{}\"", receiverName, path);
        return false;
    }
    receiver->OnImagePathReceived(path);
    return true;
}

}  // namespace shell
