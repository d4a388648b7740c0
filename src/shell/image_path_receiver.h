#pragma once
// A page that asks the plug-in for a photo (AndroidCommonPlugins::BrowsePhoto with its own
// name) receives the chosen file's path here, on the main thread, once per request.

#include <string>

namespace shell {

class ImagePathReceiver {
public:
    virtual ~ImagePathReceiver() = default;
    virtual void OnImagePathReceived(const std::string& path) = 0;
};

}  // namespace shell
