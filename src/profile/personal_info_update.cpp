/*
 * Sends a nickname to the web API and turns the answer into one of three outcomes. An accepted
 * name is stored in the preferences and in GameUtil before done is called, so the caller already
 * sees the new state.
 */
#include "profile/personal_info_update.h"

#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "profile/api_util.h"
#include "shell/game_util.h"
#include "shell/prefs_util.h"

namespace profile {

void UpdatePersonalInfo(const std::string& nickname, platform::LifeToken owner,
                        std::function<void(UpdateOutcome)> done) {
    APIUtil& api = APIUtil::GetInstance();
    shell::GameUtil& util = shell::GameUtil::GetInstance();
    if (!api.Http()) {
        spdlog::info("error no web API in this run");
        // Here done runs before this function returns; otherwise it runs later, from the HTTP
        // callback, and not at all if owner is gone by then.
        done(UpdateOutcome::Failed);
        return;
    }
    HttpFields fields = {{"pid", util.GetMySavedId()}, {"name", nickname}, {"gender", "N"}};
    if (!util.webToken.empty()) fields.emplace_back("token", util.webToken);
    api.Http()->PostForm(
        api.Settings().apiServerUrl + "update_pinfo.php", fields, std::move(owner),
        [nickname, done = std::move(done)](const HttpResponse& r) {
            if (!r.transportOk) spdlog::info("error {}", r.error);
            // Parsing without exceptions turns malformed text into a value that is not an object.
            // It therefore ends as Failed, like an HTTP error or a missing "updated".
            nlohmann::json answer =
                r.Ok() ? nlohmann::json::parse(r.body, nullptr, false) : nlohmann::json();
            std::string updated =
                answer.is_object() ? APIUtil::GetStringValueFromDictionary(answer, "updated") : "";
            if (updated == "1") {
                using shell::PrefsUtil;
                PrefsUtil::SaveValue(PrefsUtil::Nickname, nickname, false);
                PrefsUtil::SaveValue(PrefsUtil::Gender, std::string("N"), false);
                PrefsUtil::SaveValue(PrefsUtil::UpdatedName, true, false);
                shell::GameUtil::GetInstance().myNickName = nickname;
                return done(UpdateOutcome::Updated);
            }
            done(updated == "-1" ? UpdateOutcome::Taken : UpdateOutcome::Failed);
        });
}

}  // namespace profile
