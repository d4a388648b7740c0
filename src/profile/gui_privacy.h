#pragma once
// GUIPrivacy (page Privacy): the privacy policy, asked of the web API when the page is
// first built ("privacy_policy.php?lang=" and the language code) and shown in a scrolling
// text; until it arrives, or when the request fails, the text laid out here stays. Back
// (btnBack, the back key) returns to the settings page 0.1 s later.

#include <string>

#include "platform/button.h"
#include "platform/input.h"
#include "platform/label.h"
#include "platform/scroll_panel.h"
#include "platform/sprite.h"

namespace profile {

class GUIPrivacy : public platform::Node {
public:
    explicit GUIPrivacy(std::string name = "GUIPrivacy");

    platform::NodeRef guiSettings;
    platform::Sprite* imgBackground = nullptr;
    platform::ScrollPanel* scroll = nullptr;
    platform::Label* lblContent = nullptr;

    void ShowPolicy(const std::string& text);
    void BtnBackClicked();

    void Start() override;
    void Update(float dt) override;
};

}  // namespace profile
