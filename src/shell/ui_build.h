#pragma once
// Small helpers that build the widgets of pages and dialogs: one line per widget, named as
// the field that holds it, so scripts and tests find it by that name.

#include <string>

#include "platform/button.h"
#include "platform/label.h"
#include "platform/sprite.h"

namespace shell::ui {

platform::Label* AddLabel(platform::Node& parent, std::string name, std::string text,
                          float fontSize, platform::Vec2 position, platform::Vec2 size);
// A button with the sprite, and a text label child named "Label" when text is not empty,
// in the ink of that face (CaptionInk).
platform::Button* AddButton(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size, std::string text = {});
// The ink of a caption on a button face: dark on the light faces (the gold and grey buttons
// "btn_gold_*", "btn_grey_*" and the lit choice "btn_2_active"), where white could not be
// read; white on the others.
platform::Color CaptionInk(std::string_view sprite);
// Gives the button another face and its caption that face's ink (a choice being marked).
void SetFace(platform::Button& button, std::string sprite);
platform::Sprite* AddSprite(platform::Node& parent, std::string name, std::string sprite,
                            platform::Vec2 position, platform::Vec2 size);
// The title of a full page on the menu background ("lblTitle"), just below its top fret
// border, so that no accent of any language touches the border.
platform::Label* AddPageTitle(platform::Node& page, std::string text, float width);
// The red ribbon of a "dialog_frame_small" frame spans this share of the frame's width.
inline constexpr float kDialogRibbonWidth = 0.62f;
// The title on the red ribbon of a "dialog_frame_small" frame drawn at frameSize
// ("lblDialogTitle"): a dialog without a title of its own says "alert_title" there, so the
// ribbon is never left empty. A title too wide for the ribbon is drawn smaller.
platform::Label* AddDialogTitle(platform::Node& dialog, std::string text, platform::Vec2 frameSize);
// The dimming background of a dialog: a full-canvas sprite that takes taps (so nothing
// below it reacts), inactive until a dialog shows it.
platform::Button* AddDialogBackground(platform::Node& parent, std::string name, int depth);

// The text with line breaks where it would run past `width` at `fontSize`: at the last
// space of a line, or between two CJK characters. Existing breaks are kept.
std::string Wrap(std::string_view text, float fontSize, float width);
// The ink of texts on a light dialog face.
inline constexpr platform::Color kDialogInk{0.33f, 0.18f, 0.08f, 1};
// The message of a dialog on a light face: dark ink, its text wrapped to the label's
// width (SetDialogText) so a long text stays inside the frame. A text with line breaks of
// its own (a table cell laid out by its author) is kept as written.
platform::Label* AddDialogText(platform::Node& parent, std::string name, std::string_view text,
                               float fontSize, platform::Vec2 at, platform::Vec2 size);
void SetDialogText(platform::Label& label, std::string_view text);

// The text with every `mark` (a placeholder such as '#' or '%') replaced by `by`.
std::string ReplaceAll(std::string_view text, char mark, std::string_view by);

// The localized text of a key.
std::string Text(std::string_view textKey);

}  // namespace shell::ui
