/*
 * Shows a description of the treasure box with a running copy of its countdown. The dialog does no
 * time keeping of its own: Update takes the text from sourceTimer, which the owner has to set and
 * which must stay valid while it is set.
 */
#include "shell/dialog_treasure_box.h"

#include "platform/application.h"
#include "shell/audio_util.h"
#include "shell/ui_build.h"

namespace shell {

DialogTreasureBox::DialogTreasureBox(std::string name) : DialogBase(std::move(name)) {
    size = {600, 380};
    ui::AddSprite(*this, "imgFrame", "dialog_frame_small", {0, 0}, size);
    lblTitle = ui::AddLabel(*this, "lblTitle", ui::Text("treasure_box"), 34, {0, 140}, {520, 50});
    lblMessage = ui::AddDialogText(*this, "lblMessage", ui::Text("tb_desc"), 26, {0, 50},
                                   {520, 120});
    lblTimer = ui::AddLabel(*this, "lblDialogTimer", "", 34, {0, -40}, {300, 50});
    lblTimer->color = {0.36f, 0.2f, 0.08f, 1};  // dark ink on the light frame
    btnClose = ui::AddButton(*this, "btnClose", "btn_green_m", {0, -125}, {260, 88},
                             ui::Text("ok"));
    btnClose->AddClickListener([this] { BtnCloseClicked(); });
}

void DialogTreasureBox::Update(float dt) {
    DialogBase::Update(dt);
    // Without a source the label keeps its last text, which is empty at first.
    if (sourceTimer) lblTimer->SetText(sourceTimer->ShownText());
}

void DialogTreasureBox::BtnCloseClicked() {
    AudioUtil::GetInstance().PlayButtonClickSound();
    platform::Application* app = App();
    // The delayed hide needs the application's task queue, so without an application the dialog is
    // hidden at once.
    if (!app) {
        HideDialog(true);
        return;
    }
    app->Tasks().After(Life(), platform::kClickActionDelay, [this] { HideDialog(false); });
}

}  // namespace shell
