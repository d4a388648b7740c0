#include "shell/ui_build.h"

#include "platform/localization.h"

namespace shell::ui {

platform::Label* AddLabel(platform::Node& parent, std::string name, std::string text,
                          float fontSize, platform::Vec2 position, platform::Vec2 size) {
    auto* label = parent.Add<platform::Label>(std::move(name), std::move(text), fontSize);
    label->position = {position.x, position.y, 0};
    label->size = size;
    return label;
}

platform::Button* AddButton(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size, std::string text) {
    auto* button = parent.Add<platform::Button>(std::move(name), std::move(sprite));
    button->position = {position.x, position.y, 0};
    button->size = size;
    if (!text.empty()) button->SetText(std::move(text));
    return button;
}

platform::Sprite* AddSprite(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size) {
    auto* s = parent.Add<platform::Sprite>(std::move(name), std::move(sprite));
    s->position = {position.x, position.y, 0};
    s->size = size;
    return s;
}

platform::Button* AddDialogBackground(platform::Node& parent, std::string name, int depth) {
    auto* bg = parent.Add<platform::Button>(std::move(name), "dim");
    bg->size = {platform::kCanvasWidth, platform::kCanvasHeight};
    bg->depth = depth;
    bg->pressedTint = platform::Color::White();
    bg->SetActive(false);
    return bg;
}

std::string Text(std::string_view key) {
    return platform::Localization::Shared().Text(key);
}

}  // namespace shell::ui
