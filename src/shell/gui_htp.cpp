/*
 * Shows the rules text on a modal panel, wrapped afresh at each opening, and closes it the same
 * way from the button and the back key. Show and BtnDoneClicked switch the optional dimming
 * background together with the panel.
 */
#include "shell/gui_htp.h"

#include "shell/audio_util.h"
#include "shell/ui_build.h"

namespace shell {

GUIHTP::GUIHTP(std::string name) : Node(std::move(name)) {
    size = {660, 1080};
    modal = true;
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    lblTitle = ui::AddLabel(*this, "lblHTPTitle", ui::Text("how_to_play"), 38, {0, 460}, {520, 56});
    lblTitle->color = {1, 0.93f, 0.75f, 1};  // light on the frame's red banner
    lblContent = ui::AddLabel(*this, "lblHTPContent", "", 24, {0, -20}, {560, 760});
    lblContent->color = ui::kDialogInk;
    lblContent->align = platform::TextAlign::Left;
    btnDone =
        ui::AddButton(*this, "BtnHTPDone", "btn_green_m", {0, -450}, {260, 88}, ui::Text("ok"));
    btnDone->AddClickListener([this] { BtnDoneClicked(); });
}

void GUIHTP::Show() {
    if (platform::Node* bg = DialogBackground.Get()) bg->SetActive(true);
    // The text of the language chosen now.
    lblTitle->SetText(ui::Text("how_to_play"));
    // Each paragraph wrapped to the panel's width.
    std::string text = ui::Text("htp_content"), wrapped;
    // Walks the text paragraph by paragraph, because a line break in it must survive the wrapping.
    // For "a", an empty paragraph and "b", the pieces are wrapped singly and rejoined with two
    // breaks, so the blank line stays.
    std::size_t from = 0;
    for (;;) {
        std::size_t at = text.find('\n', from);
        // The break goes before each paragraph but the first, so none is added at the end.
        if (from > 0) wrapped += '\n';
        wrapped += ui::Wrap(text.substr(from, at == std::string::npos ? at : at - from),
                            lblContent->fontSize, lblContent->size.x);
        if (at == std::string::npos) break;
        from = at + 1;
    }
    lblContent->SetText(wrapped);
    SetActive(true);
}

void GUIHTP::BtnDoneClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    if (platform::Node* bg = DialogBackground.Get()) bg->SetActive(false);
    SetActive(false);
}

bool GUIHTP::OnBack() {
    // A hidden panel reports the key as not handled.
    if (!ActiveInHierarchy()) return false;
    BtnDoneClicked();
    return true;
}

}  // namespace shell
