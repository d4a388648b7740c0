#include "profile/dialog_update_name.h"

#include <spdlog/spdlog.h>

#include "profile/name_generator.h"
#include "profile/nickname_rules.h"
#include "profile/personal_info_update.h"
#include "shell/dialog_loading.h"
#include "shell/dialog_menu_message.h"
#include "shell/game_util.h"
#include "shell/gui_main_menu.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;

DialogUpdateName::DialogUpdateName(std::string name) : DialogBase(std::move(name)) {
    size = {640, 560};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("nickname_First"), 34, {0, 225}, {560, 60});
    ui::AddDialogText(*this, "lblNote", ui::Text("nickname_note"), 24, {0, 120}, {540, 80});
    ui::AddSprite(*this, "imgInputBg", "input_bg", {0, 20}, {520, 80});
    inputName = Add<platform::TextInput>("InputName");
    inputName->size = {490, 64};
    inputName->position = {0, 20, 0};
    inputName->maxLength = 20;
    inputName->color = ui::kDialogInk;
    ui::AddButton(*this, "BtnChange", "btn_wood_m", {-140, -170}, {240, 88},
                  ui::Text("name_change"))
        ->AddClickWithSound([this] { OnChangeClicked(); });
    ui::AddButton(*this, "BtnDone", "btn_green_m", {140, -170}, {240, 88}, ui::Text("name_done"))
        ->AddClickWithSound([this] { OnDoneClicked(); });
}

void DialogUpdateName::Start() {
    userId = shell::GameUtil::GetInstance().GetMySavedId();
    inputName->SetText(NameGenerator::GetInstance().GetName());
    DialogBase::Start();
}

void DialogUpdateName::OnChangeClicked() {
    inputName->SetText(NameGenerator::GetInstance().GetName());
}

void DialogUpdateName::OnDoneClicked() {
    if (isSending) return;
    std::string nickname = inputName->Text();
    userId = shell::GameUtil::GetInstance().GetMySavedId();
    if (auto problem = NicknameProblem(NicknameRules::NameDialog, userId, nickname))
        return Tell(*problem);
    isSending = true;
    if (dialogLoading) dialogLoading->ShowDialog(false, false, true);
    UpdatePersonalInfo(nickname, Life().Token(), [this](UpdateOutcome outcome) {
        isSending = false;
        if (dialogLoading) dialogLoading->HideDialog(true);
        if (outcome == UpdateOutcome::Taken) return Tell("nickname_used");
        if (outcome == UpdateOutcome::Failed) return Tell("update_failed");
        if (guiMainMenu) guiMainMenu->LoadMyInfoLocally();
        HideDialog(false);
        Tell("update_succeed");
    });
}

void DialogUpdateName::Tell(const std::string& textKey) {
    if (!dialogMenuMessage) {
        spdlog::info("name: {}", textKey);
        return;
    }
    dialogMenuMessage->SetMessage(ui::Text(textKey), false);
    dialogMenuMessage->ShowDialog(false, false, true);
}

}  // namespace profile
