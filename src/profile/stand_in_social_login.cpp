/*
 * Stands in for a social-login service with a sign-in form and a provider that remembers who
 * signed in. LogIn opens the form and leaves its completion there; the form posts the typed id and
 * name to the web API and passes a good answer to TakeSignIn, which stores the user id, the proof
 * and the profile. Finish then closes the form and reports the result. The provider's state is
 * shared by the whole run and lasts until LogOut or the next accepted sign-in.
 */
#include "profile/stand_in_social_login.h"

#include <spdlog/spdlog.h>

#include "platform/application.h"
#include "profile/api_util.h"
#include "shell/ui_build.h"

namespace profile {

namespace ui = shell::ui;

// ---- The sign-in form -------------------------------------------------------------------

DialogSocialSignIn::DialogSocialSignIn(std::string name) : DialogBase(std::move(name)) {
    size = {640, 560};
    ui::AddSprite(*this, "imgFrame", "dialog_frame", {0, 0}, size);
    ui::AddLabel(*this, "lblTitle", ui::Text("sn_signin_title"), 34, {0, 225}, {560, 60});
    ui::AddDialogText(*this, "lblNote", ui::Text("sn_signin_note"), 22, {0, 150}, {540, 70});
    // Builds one input over its background. The rows at 60 and -40 are 100 apart and 76 high,
    // which leaves a gap of 24 between them.
    auto field = [&](const char* name, const char* placeholderKey, float y) {
        ui::AddSprite(*this, std::string(name) + "Bg", "input_bg", {0, y}, {520, 76});
        auto* input = Add<platform::TextInput>(name);
        input->size = {490, 60};
        input->position = {0, y, 0};
        input->maxLength = 64;
        input->color = ui::kDialogInk;
        input->placeholder = ui::Text(placeholderKey);
        return input;
    };
    inputSocialId = field("InputSocialId", "sn_signin_id", 60);
    inputSocialName = field("InputSocialName", "sn_signin_name", -40);
    // Overrides the limit of 64 that the helper gives both inputs.
    inputSocialName->maxLength = 45;
    lblError = ui::AddDialogText(*this, "lblError", "", 22, {0, -110}, {540, 40});
    lblError->color = {0.75f, 0.1f, 0.1f, 1};
    ui::AddButton(*this, "BtnCancel", "btn_wood_m", {-140, -190}, {240, 88}, ui::Text("cancel"))
        ->AddClickWithSound([this] { BtnCancelClicked(); });
    ui::AddButton(*this, "BtnSignIn", "btn_blue_m", {140, -190}, {240, 88},
                  ui::Text("sn_signin_button"))
        ->AddClickWithSound([this] { BtnSignInClicked(); });
}

void DialogSocialSignIn::Open(std::function<void(const SocialLoginResult&)> done) {
    if (pending) {  // a login already waits here: it ends as cancelled
        SocialLoginResult cancelled;
        cancelled.status = SocialLoginResult::Status::Cancelled;
        // Has to run before the new completion is stored, or the earlier caller would never hear
        // back. It also hides the form, which is shown again at the end.
        Finish(cancelled);
    }
    pending = std::move(done);
    lblError->SetText("");
    isSending = false;
    ShowDialog(false, false, true);
}

void DialogSocialSignIn::BtnSignInClicked() {
    // A second press while a request is running would post twice, and without a waiting completion
    // there is nobody to report to.
    if (isSending || !pending) return;
    APIUtil& api = APIUtil::GetInstance();
    if (!api.Http()) {
        SocialLoginResult failed;
        // The status needs no setting here, since a new result starts as Failed.
        failed.error = "no web API in this run";
        return Finish(failed);
    }
    isSending = true;
    lblError->SetText("");
    api.Http()->PostForm(
        api.Settings().apiServerUrl + "social/signin.php",
        {{"sid", inputSocialId->Text()}, {"name", inputSocialName->Text()}}, Life().Token(),
        [this](const HttpResponse& r) {
            isSending = false;
            // Status 400 is the one answer that does not end the login: the completion keeps
            // waiting, and with isSending cleared the button works again.
            if (r.transportOk && r.status == 400) {
                ui::SetDialogText(*lblError, ui::Text("sn_signin_bad_id"));
                return;  // the form stays for another try
            }
            SocialLoginResult result;
            std::string why;
            if (!r.Ok()) {
                result.error = r.transportOk ? "status " + std::to_string(r.status) : r.error;
            } else if (!StandInSocialLogin::GetInstance().TakeSignIn(r.body, &why)) {
                result.error = why;
            } else {
                result.status = SocialLoginResult::Status::LoggedIn;
                result.raw = r.body;
            }
            Finish(result);
        });
}

void DialogSocialSignIn::BtnCancelClicked() {
    SocialLoginResult cancelled;
    cancelled.status = SocialLoginResult::Status::Cancelled;
    cancelled.raw = "{\"cancelled\":true}";
    Finish(cancelled);
}

bool DialogSocialSignIn::OnBack() {
    // Going back counts as Cancel, so the waiting completion is still called.
    BtnCancelClicked();
    return true;
}

void DialogSocialSignIn::Finish(const SocialLoginResult& result) {
    HideDialog(false);
    // The completion is taken out and the member cleared before the call, because the callback may
    // open the form again and store a new one. A moved-from function has no guaranteed value,
    // hence the explicit null. A second Finish finds nothing to call.
    auto done = std::move(pending);
    pending = nullptr;
    if (done) done(result);
}

// ---- The provider -----------------------------------------------------------------------

StandInSocialLogin& StandInSocialLogin::GetInstance() {
    static StandInSocialLogin instance;
    return instance;
}

// The requested permissions are ignored. Without a form in the scene the completion runs with a
// failure before this method returns.
void StandInSocialLogin::LogIn(const std::vector<std::string>&,
                               std::function<void(const SocialLoginResult&)> done) {
    auto* dialog = dynamic_cast<DialogSocialSignIn*>(form.Get());
    if (!dialog) {
        SocialLoginResult failed;
        failed.error = "no sign-in form in this scene";
        done(failed);
        return;
    }
    dialog->Open(std::move(done));
}

bool StandInSocialLogin::TakeSignIn(const std::string& answer, std::string* why) {
    // With exceptions turned off, malformed text gives a discarded value, which fails the object
    // test below.
    nlohmann::json j = nlohmann::json::parse(answer, nullptr, false);
    auto text = [&](const char* key) {
        auto it = j.find(key);
        return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    // Both values must be non-empty strings, so an answer with "id":7 is refused. Nothing has been
    // stored at this point, and a refused answer leaves an earlier login as it was.
    if (!j.is_object() || text("id").empty() || text("stoken").empty()) {
        if (why) *why = "the sign-in answer has no id or proof";
        return false;
    }
    userId = text("id");
    token = text("stoken");
    profile = j;
    // The proof is kept in token alone, so the profile text that QueryProfile returns does not
    // contain it.
    profile.erase("stoken");
    return true;
}

// The path is ignored: whatever is asked for, the answer is the whole stored profile, delivered
// before this method returns.
void StandInSocialLogin::QueryProfile(
    const std::string&, std::function<void(const std::string&, const std::string&)> done) {
    if (!IsLoggedIn()) return done("not logged in", "");
    done("", profile.dump());
}

// Forgets the login locally, with no request to the server. All three values go together, so no
// profile outlives its user id.
void StandInSocialLogin::LogOut() {
    userId.clear();
    token.clear();
    profile = nlohmann::json();
}

}  // namespace profile
