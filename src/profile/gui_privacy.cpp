#include "profile/gui_privacy.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "profile/api_util.h"
#include "shell/audio_util.h"
#include "shell/game_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;

namespace {
constexpr float kTextWidth = 580;
constexpr float kFontSize = 24;
}  // namespace

GUIPrivacy::GUIPrivacy(std::string name) : Node(std::move(name)) {
    size = {platform::kCanvasWidth, platform::kCanvasHeight};
    imgBackground = ui::AddSprite(*this, "imgBackground", "bg_menu", {0, 0}, size);
    ui::AddPageTitle(*this, ui::Text("privacy_policy"), 520);
    ui::AddButton(*this, "btnBack", "btn_icon_back", {-300, 560}, {80, 72})
        ->AddClickWithSound([this] { BtnBackClicked(); });
    ui::AddSprite(*this, "imgPanel", "panel_large", {0, -40}, {660, 1080});
    scroll = Add<platform::ScrollPanel>("ScrollContent");
    scroll->size = {kTextWidth + 20, 1020};
    scroll->position = {0, -40, 0};
    lblContent = ui::AddDialogText(scroll->Content(), "lblContent", ui::Text("privacy_loading"),
                                   kFontSize, {kTextWidth / 2 + 10, -30}, {kTextWidth, 60});
    lblContent->align = platform::TextAlign::Left;
}

void GUIPrivacy::Start() {
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    util.TuneBackGroundImage(*imgBackground);
    APIUtil& api = APIUtil::GetInstance();
    // Without an answer the page says so, rather than loading for ever.
    if (!api.Http()) return ShowPolicy(ui::Text("privacy_unavailable"));
    api.Http()->Get(
        api.Settings().apiServerUrl + "privacy_policy.php?lang=" + util.GetCurrentLanguageCode(),
        Life().Token(), [this](const HttpResponse& r) {
            if (r.Ok()) return ShowPolicy(r.body);
            spdlog::info("privacy: the policy did not come ({})",
                         r.transportOk ? std::to_string(r.status) : r.error);
            ShowPolicy(ui::Text("privacy_unavailable"));
        });
}

void GUIPrivacy::ShowPolicy(const std::string& text) {
    std::string wrapped = ui::Wrap(text, kFontSize, kTextWidth);
    lblContent->SetText(wrapped);
    size_t lines = 1 + static_cast<size_t>(std::count(wrapped.begin(), wrapped.end(), '\n'));
    float height = static_cast<float>(lines) * kFontSize * lblContent->lineHeight + 20;
    lblContent->size = {kTextWidth, height};
    lblContent->position = {kTextWidth / 2 + 10, -height / 2 - 10, 0};
    scroll->contentSize = {kTextWidth, height + 20};
    scroll->ScrollTo(0);
}

void GUIPrivacy::Update(float) {
    platform::Application* app = App();
    if (!app || !app->Input().BackKeyUp()) return;
    shell::AudioUtil::GetInstance().PlayButtonClickSound();
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { BtnBackClicked(); });
}

void GUIPrivacy::BtnBackClicked() {
    if (platform::Node* settings = guiSettings.Get())
        shell::GameUtil::GetInstance().GoToPage(this, settings, shell::GamePage::Settings);
}

}  // namespace profile
