#pragma once
// DialogLoading: the busy indicator, a turning image with an animated loading text. Its
// users show it with ShowDialog(true) and hide it with HideDialog(true). It has no back
// button, so the back key goes on to the page below (the main menu's exit dialog, which
// then replaces it): a player waiting for the server can still leave.

#include <cstdint>
#include <string>

#include "platform/label.h"
#include "platform/sprite.h"
#include "shell/dialog_base.h"
#include "shell/loading_dots.h"

namespace shell {

class DialogLoading : public DialogBase {
public:
    static constexpr const char* kSpinTweenId = "loading_cir2";
    static constexpr double kTurnSeconds = 3;          // one full turn, without end
    static constexpr float kExtraTurnPerSecond = 200;  // without a label

    explicit DialogLoading(std::string name = "DialogLoading", bool withLabel = true);

    platform::Sprite* imgLoading = nullptr;
    platform::Label* lblMessage = nullptr;  // may be absent
    std::string messageText;
    LoadingDots dots;
    bool isLoading = false;

    void Start() override;
    void Update(float dt) override;
    void OnEnable() override;
    void OnDisable() override;
    bool OnBack() override { return false; }

private:
    std::uint64_t spinTween = 0;
};

}  // namespace shell
