#pragma once
// LoadingTextAnimator: the animated loading text inside other widgets. While its object
// is active the label cycles through the loading dots and the icon (if any) is hidden.

#include <string>

#include "platform/input.h"
#include "platform/label.h"
#include "shell/loading_dots.h"

namespace shell {

class LoadingTextAnimator : public platform::Node {
public:
    explicit LoadingTextAnimator(std::string name = "LoadingTextAnimator");

    platform::Label* lblLoading = nullptr;
    platform::NodeRef goIcon;  // shown when not loading; may be absent
    std::string loadingStr;
    LoadingDots dots;
    bool isLoading = false;

    void Start() override;
    void Update(float dt) override;
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace shell
