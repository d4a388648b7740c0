#pragma once
// A page that asks the plug-in for a photo (AndroidCommonPlugins::BrowsePhoto with its own
// name) receives the chosen file's path here, on the main thread, once per request.

#include <string>

namespace platform {
class Node;
}

namespace shell {

class ImagePathReceiver {
public:
    virtual ~ImagePathReceiver() = default;
    virtual void OnImagePathReceived(const std::string& path) = 0;
};

// Hands `path` to the first object named `receiverName` under `root` (inactive ones
// included: a page may be hidden while the picker is open) that is an ImagePathReceiver.
// False, logged, when there is none.
bool DeliverImagePath(platform::Node& root, const std::string& receiverName,
                      const std::string& path);

}  // namespace shell
